#include "web/pagestorage.h"

#include <QFile>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace PageStorage {

namespace {

const QString ScriptName = QStringLiteral("lindavo-page-storage");

QString Source()
{
    QFile source(QStringLiteral(":/web/pagestorage.js"));
    if (!source.open(QIODevice::ReadOnly))
        qFatal("lindavo: the page storage script is missing from the program");
    return QString::fromUtf8(source.readAll());
}

} // namespace

void InstallOn(QWebEngineProfile *profile)
{
    // In the page's own world, before its first script, in every frame: each document runs it
    // anew and so has a store of its own, which a frame of another file cannot reach.
    QWebEngineScript script;
    script.setName(ScriptName);
    script.setSourceCode(Source());
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    profile->scripts()->insert(script);
}

} // namespace PageStorage
