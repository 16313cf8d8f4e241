#pragma once

#include <QString>
#include <QTemporaryDir>

// The folders and pages the figures work on, made in a temporary folder and removed with it.
class Fixtures
{
public:
    bool create(QString *error);

    QString bigFolder() const { return m_root.filePath(QStringLiteral("grande")); }
    QString smallFolder() const { return m_root.filePath(QStringLiteral("piccola")); }
    QString emptyFolder() const { return m_root.filePath(QStringLiteral("vuota")); }
    QString smallPage() const { return m_root.filePath(QStringLiteral("piccola.htm")); }
    QString bigPage() const { return m_root.filePath(QStringLiteral("grande.htm")); }
    // Source listings as documentation generators write them: lines of spans, 10 MB.
    QString sourcePage() const { return m_root.filePath(QStringLiteral("sorgente.htm")); }
    // A page whose script computes for a while and names itself "script MS" with its time.
    QString scriptPage() const { return m_root.filePath(QStringLiteral("calcolo.htm")); }

    static constexpr int BigFiles = 100000, BigPages = 20000, BigFolders = 2000;
    static constexpr int SmallFiles = 1000, SmallPages = 200, SmallFolders = 20;
    static constexpr int BigPageBytes = 5 * 1024 * 1024;
    static constexpr int SourcePageBytes = 10 * 1000 * 1000;

private:
    QTemporaryDir m_root;
};
