#include <QApplication>
#include <QDir>
#include <QStandardPaths>

#include "shell/key_state.h"
#include "shell/main_window.h"
#include "store/store.h"
#include "termination.h"
#ifdef VELMORINTH_X11_LOCKS
#include "x11_lock_mask.h"
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorinth"));
    QApplication::setApplicationVersion(QStringLiteral("0.91"));
    // Lets the desktop match the windows to the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmorinth"));
#ifdef VELMORINTH_X11_LOCKS
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        vm::shell::SetLockMaskReader(&ReadX11LockMask);
#endif

    // The user's data folder unless the program's own folder holds its settings (portable use).
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const std::filesystem::path folder =
        vm::ChooseProgramFolder(QFile::encodeName(QApplication::applicationDirPath()).toStdString(),
                                QFile::encodeName(dataFolder).toStdString());

    vm::shell::MainWindow main(folder);
    CloseOnTermination(&main);
    main.Start();
    return app.exec();
}
