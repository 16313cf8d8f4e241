#include "harness.h"
#include "testmain.h"
#include "web/browserview.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString Reader = QStringLiteral("lindavo-lettore");
const char *const FolderVariable = "LINDAVO_SHARED_LINKS";

bool Write(const QString &name, const QByteArray &data)
{
    QFile file(name);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

// A second name for the file, in another folder, as dpkg gives the files that packages share.
bool Link(const QString &folder, const QString &name)
{
    return link(QFile::encodeName(folder + "/pages/" + name).constData(),
                QFile::encodeName(folder + "/elsewhere/" + name).constData()) == 0;
}

bool Chown(const QString &name, const passwd *user)
{
    return chown(QFile::encodeName(name).constData(), user->pw_uid, user->pw_gid) == 0;
}

// The page and its files, each with a second name: a style sheet and an image of root's, which
// the reader may not write, one style sheet of root's that anyone may write, and a style sheet
// and an image of the reader's own.
bool MakePages(const QString &folder, const passwd *reader)
{
    const QString pages = folder + "/pages/";
    if (!QDir().mkpath(pages) || !QDir().mkpath(folder + "/elsewhere"))
        return false;
    const QByteArray page =
        "<!DOCTYPE html><html><head><script>var loaded = [], failed = [];"
        "function seen(e) { (e.type == 'load' ? loaded : failed)"
        ".push(e.target.getAttribute('href') || e.target.getAttribute('src')) }</script>"
        "<link rel=stylesheet href=shared.css onload=seen(event) onerror=seen(event)>"
        "<link rel=stylesheet href=writable.css onload=seen(event) onerror=seen(event)>"
        "<link rel=stylesheet href=own.css onload=seen(event) onerror=seen(event)></head>"
        "<body><p id=shared>shared</p><p id=writable>writable</p><p id=own>own</p>"
        "<img src=shared.png onload=seen(event) onerror=seen(event)>"
        "<img src=own.png onload=seen(event) onerror=seen(event)></body></html>";
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    const bool written = Write(pages + "page.htm", page) &&
                         Write(pages + "shared.css", "#shared { color: rgb(1, 2, 3) }") &&
                         Write(pages + "writable.css", "#writable { color: rgb(4, 5, 6) }") &&
                         Write(pages + "own.css", "#own { color: rgb(7, 8, 9) }") &&
                         image.save(pages + "shared.png") && image.save(pages + "own.png");
    return written && chmod(QFile::encodeName(pages + "writable.css").constData(), 0666) == 0 &&
           Chown(pages + "own.css", reader) && Chown(pages + "own.png", reader) &&
           Link(folder, "shared.css") && Link(folder, "writable.css") && Link(folder, "own.css") &&
           Link(folder, "shared.png") && Link(folder, "own.png");
}

bool LinksProtected()
{
    QFile setting(QStringLiteral("/proc/sys/fs/protected_hardlinks"));
    return setting.open(QIODevice::ReadOnly) && setting.readAll().trimmed() == "1";
}

} // namespace

// Files with more than one name, as a normal user sees them: one the user could not have linked
// is part of a page like any other, one the user could have linked is not.
class TstSharedLinks : public QObject
{
    Q_OBJECT

    // Run as the reader, on the pages that root made.
    void CheckAsReader(const QString &folder)
    {
        BrowserView view;
        view.resize(640, 480);
        view.show();
        QVERIFY(Harness::LoadSync(&view, folder + "/pages/page.htm"));
        const bool shared = LinksProtected();
        const QString loaded = shared ? "shared.css,shared.png" : "";
        const QString failed = shared ? "own.css,own.png,writable.css"
                                      : "own.css,own.png,shared.css,shared.png,writable.css";
        QCOMPARE(Harness::Answer(&view, "loaded.sort().join()", loaded), loaded);
        QCOMPARE(Harness::Answer(&view, "failed.sort().join()", failed), failed);
        const QString colors =
            QStringLiteral("['shared', 'writable', 'own'].map(id => "
                           "getComputedStyle(document.getElementById(id)).color).join(' | ')");
        const QString expected = shared ? "rgb(1, 2, 3) | rgb(0, 0, 0) | rgb(0, 0, 0)"
                                        : "rgb(0, 0, 0) | rgb(0, 0, 0) | rgb(0, 0, 0)";
        QCOMPARE(Harness::Answer(&view, colors, expected), expected);
    }

private slots:
    // Root makes a user, files of root's and of that user's with second names, and runs this
    // test again as the user on them, in a copy of this program that the user may run.
    void linksOnlyOthersMadeShow()
    {
        const QString given = qEnvironmentVariable(FolderVariable);
        if (!given.isEmpty()) {
            CheckAsReader(given);
            return;
        }
        if (geteuid() != 0)
            QSKIP("makes a user and files of another user: run as root");
        bool made = false;
        if (!getpwnam(qPrintable(Reader))) {
            QCOMPARE(QProcess::execute("useradd",
                                       {"--system", "--no-create-home", "--home-dir",
                                        "/nonexistent", "--shell", "/usr/sbin/nologin", Reader}),
                     0);
            made = true;
        }
        const auto removeUser = qScopeGuard([&] {
            if (made)
                QProcess::execute("userdel", {Reader});
        });
        const passwd *reader = getpwnam(qPrintable(Reader));
        QVERIFY(reader);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString folder = dir.path();
        QCOMPARE(chmod(QFile::encodeName(folder).constData(), 0755), 0);
        QVERIFY(MakePages(folder, reader));
        // A home and a runtime folder of the reader's own.
        for (const char *name : {"/home", "/run"}) {
            QVERIFY(QDir().mkpath(folder + name));
            QVERIFY(Chown(folder + name, reader));
            QCOMPARE(chmod(QFile::encodeName(folder + name).constData(), 0700), 0);
        }
        const QString program = folder + "/tst_sharedlinks";
        QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), program));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", folder + "/home");
        environment.insert("XDG_RUNTIME_DIR", folder + "/run");
        environment.insert(FolderVariable, folder);
        environment.insert("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        // The engine's sandbox, as a normal user has it, where the kernel lets it make its user
        // namespace (not in a chroot).
        environment.remove("QTWEBENGINE_DISABLE_SANDBOX");
        if (QProcess::execute("unshare", {"--user", "true"}) != 0) {
            qInfo("no user namespace here: the engine runs without its sandbox");
            environment.insert("QTWEBENGINE_DISABLE_SANDBOX", "1");
        }
        QProcess run;
        run.setProcessEnvironment(environment);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start("setpriv", {"--reuid", QString::number(reader->pw_uid), "--regid",
                              QString::number(reader->pw_gid), "--clear-groups", "--", program,
                              "linksOnlyOthersMadeShow"});
        QVERIFY(run.waitForFinished(Harness::PageTimeoutMs * 4));
        const QByteArray output = run.readAll();
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 output.constData());
    }
};

LINDAVO_TEST_MAIN(TstSharedLinks)
#include "tst_sharedlinks.moc"
