#include "common/lingua.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace Lingua {

void Imposta()
{
    // The web engine takes its language from the default locale when it starts.
    const QLocale italiano(QLocale::Italian, QLocale::Italy);
    QLocale::setDefault(italiano);
    auto *traduttore = new QTranslator(QCoreApplication::instance());
    if (traduttore->load(italiano, QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traduttore);
}

} // namespace Lingua
