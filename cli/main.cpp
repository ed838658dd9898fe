// norvctl: the command-line companion of Norv VPN.
#include <QCoreApplication>
#include <QTextStream>

#include "main.h"

namespace {

int usage(QTextStream& err)
{
    err << "usage: norvctl --version\n";
    return 2;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    QTextStream out(stdout);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args == QStringList{QStringLiteral("--version")}) {
        out << "norvctl " << norv::kAppVersion << '\n';
        return 0;
    }
    return usage(err);
}
