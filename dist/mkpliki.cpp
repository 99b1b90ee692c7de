// Build tool: writes the structure dictionary PLIKI.dbf from its text source.
#include "data/dictionary.h"
#include "data/engineerror.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 3) {
        std::fputs("usage: norvata-mkpliki SOURCE.txt PLIKI.dbf\n", stderr);
        return 2;
    }
    try {
        data::writeDictionary(args[2], data::readDictionarySource(args[1]));
    } catch (const data::EngineError &e) {
        std::fprintf(stderr, "norvata-mkpliki: %s\n", qUtf8Printable(e.message()));
        return 1;
    }
    return 0;
}
