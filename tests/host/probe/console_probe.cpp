// Opens the developer console on a hidden main window in a process of its
// own (so that its session bus is the tests' private one), fills the two
// window-id edits and presses "Run w procid":
//   qz_console_probe PARPROC IDPROC
#include "core/globals.h"
#include "core/log.h"
#include "host/app.h"
#include "host/devconsole.h"
#include "host/dummy.h"

#include <QLineEdit>
#include <QPushButton>
#include <cstdio>

int main(int argc, char** argv)
{
    QzApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "użycie: qz_console_probe PARPROC IDPROC\n");
        return 2;
    }
    InitProgramFolders();
    PrepareLogFolders();
    auto* w = new TDummy();
    TDevConsole* c = AttachDeveloperConsole(w);
    c->parproc->setText(args[1]);
    c->idproc->setText(args[2]);
    c->Button2->click();
    delete w;
    return 0;
}
