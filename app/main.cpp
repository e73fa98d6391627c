#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QStandardPaths>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "formats/program_version.h"
#include "instance.h"
#include "shell/key_state.h"
#include "shell/main_window.h"
#include "store/store.h"
#include "termination.h"
#ifdef VELMORINTH_X11_LOCKS
#include "x11_lock_mask.h"
#endif

namespace {

const char* const kVersion = vm::kProgramVersion;

// Answered before any window system is needed, so they work on a plain terminal.
bool AnsweredOnTerminal(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--version") || !std::strcmp(argv[i], "-v")) {
            std::printf("Velmorinth %s\n", kVersion);
            return true;
        }
        if (!std::strcmp(argv[i], "--help") || !std::strcmp(argv[i], "-h")) {
            std::printf(
                "Usage: velmorinth [PACKET]\n"
                "An offline reader for Blue Wave mail packets of FidoNet BBSes.\n\n"
                "  PACKET         a mail packet to open (MYBBS.MO1, ...): its BBS is added when\n"
                "                 it is new; a program already running opens it instead\n"
                "  -h, --help     show this help and end\n"
                "  -v, --version  show the version and end\n");
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnsweredOnTerminal(argc, argv)) return 0;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Velmorinth"));
    QApplication::setApplicationVersion(QString::fromLatin1(kVersion));
    // Lets the desktop match the windows to the installed launcher and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("velmorinth"));
#ifdef VELMORINTH_X11_LOCKS
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        vm::shell::SetLockMaskReader(&ReadX11LockMask);
#endif

    // File names are bytes on Linux: the packet's path is kept as the system gave it.
    QByteArray packet;
    for (int i = 1; i < argc; ++i) {
        if (argv[i][0] == '-') continue;
        std::error_code ec;
        const std::filesystem::path absolute = std::filesystem::absolute(argv[i], ec);
        packet = QByteArray::fromStdString(ec ? std::string(argv[i]) : absolute.string());
    }

    // The user's data folder unless the program's own folder holds its settings (portable use).
    const QString dataFolder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(dataFolder);
    const std::filesystem::path folder =
        vm::ChooseProgramFolder(QFile::encodeName(QApplication::applicationDirPath()).toStdString(),
                                QFile::encodeName(dataFolder).toStdString());

    // Two programs on one folder would empty Out and Work under each other.
    SingleInstance instance(QFile::decodeName(QByteArray::fromStdString(folder.string())));
    switch (instance.Acquire()) {
        case SingleInstance::Lock::Taken:
            break;
        case SingleInstance::Lock::HeldByAnother: {
            const bool handed = instance.HandOver(packet);
            if (packet.isEmpty() || !handed)
                std::fprintf(stderr, "Velmorinth is already running\n");
            return handed || packet.isEmpty() ? 0 : 1;
        }
        case SingleInstance::Lock::Impossible:
            // Started from a desktop icon, a line on the terminal would be seen by nobody.
            std::fprintf(stderr, "%s\n", instance.Why().toLocal8Bit().constData());
            QMessageBox::critical(nullptr, QStringLiteral("Velmorinth"), instance.Why());
            return 1;
    }

    vm::shell::MainWindow main(folder);
    CloseOnTermination(&main, [&main] { main.Terminate(); });
    instance.Listen(&main,
                    [&main](const QByteArray& path) { main.OpenPacketPath(path.toStdString()); });
    main.Start();
    if (!packet.isEmpty()) main.OpenPacketPath(packet.toStdString());
    return app.exec();
}
