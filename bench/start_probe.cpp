// One start of a program to its first paint, for the start-up goal: `bench_start_main FOLDER`
// starts Velmorinth's main window on a program folder as the program does, `bench_start_empty`
// an empty Qt Widgets main window built the same way (a menu bar, a tool bar, a central widget,
// a status bar). Each prints "painted " at its window's first paint, "started " once the start
// is done (the main window has listed the BBSes and opened the last place again), then its
// resident memory in KB once the events of the start have run, and ends. The bench starts each
// many times and times them.
#include <QApplication>
#include <QElapsedTimer>
#include <QMainWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QTreeView>
#include <cstdio>
#include <string>

#include "paint_seen.h"
#include "proc_status.h"

#ifdef VM_START_MAIN
#include "shell/browser_view.h"
#include "shell/main_window.h"
#include "support/fakes.h"
#endif

namespace {

void Say(const char* word) {
    std::printf("%s ", word);
    std::fflush(stdout);
}

// Runs the events until the watched widget has painted, then reports and ends.
int Report(QWidget& window, PaintSeen& seen) {
    window.show();
    for (int i = 0; i < 100000 && !seen.painted; ++i)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    Say("started");
    // At rest: whatever the start left queued has run.
    QElapsedTimer idle;
    idle.start();
    while (idle.elapsed() < 100) QApplication::processEvents(QEventLoop::AllEvents, 10);
    std::printf("%ld\n", StatusKb("VmRSS"));
    std::fflush(stdout);
    return seen.painted ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    PaintSeen seen;
    // The first paint is told as it happens: the main window paints while it starts.
    seen.onFirstPaint = [] { Say("painted"); };
#ifdef VM_START_MAIN
    if (argc < 2) return 2;
    QApplication::setApplicationName(QStringLiteral("Velmorinth"));
    vm::testing::FakePrompts prompts;
    vm::shell::MainWindow window(argv[1], &prompts);
    window.Browser()->Packets()->viewport()->installEventFilter(&seen);
    window.Start();
    return Report(window, seen);
#else
    QMainWindow window;
    window.menuBar()->addMenu(QStringLiteral("&File"))->addAction(QStringLiteral("E&xit"));
    window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Help"));
    auto* central = new QWidget(&window);
    window.setCentralWidget(central);
    window.statusBar()->showMessage(QStringLiteral("Ready"));
    window.resize(1280, 900);
    central->installEventFilter(&seen);
    return Report(window, seen);
#endif
}
