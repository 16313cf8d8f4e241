// Names as the disk holds them, through "&Apri", the real dialog and the real view: every
// listed file opens itself, never another whose shown name looks the same; a typed name is a
// path on the disk, never a Qt resource or an address.
#include "common/warnings.h"
#include "harness.h"
#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/diskname.h"
#include "toolkit/filelist.h"
#include "toolkit/namemodel.h"
#include "web/browserview.h"
#include "web/localscheme.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>

#include <filesystem>
#include <fstream>

using namespace Harness;

namespace {

enum class Via {
    Picked,        // a click on the row, then Enter
    DoubleClicked, // a double click on the row
    Typed,         // typed into the name box, then "&OK"
    InFolder,      // a double click on the folder's row, then on "pagina.htm" inside it
};

// The text of a byte that is not part of valid UTF-8.
QString Byte(uchar byte)
{
    return QChar(char16_t(0xDC00 + byte));
}

const QString Mark = QStringLiteral("\uFFFD");

int RowNamed(QAbstractItemView *view, const QString &name)
{
    for (int row = 0; row < view->model()->rowCount(); ++row)
        if (view->model()->index(row, 0).data(NameModel::NameRole).toString() == name)
            return row;
    return -1;
}

// Each letter as a key that carries it; the test keys know letters of ASCII only.
void Type(QWidget *box, const QString &text)
{
    for (const QChar letter : text) {
        if (letter.unicode() < 0x80) {
            QTest::keyClick(box, char(letter.unicode()));
        } else {
            QTest::sendKeyEvent(QTest::Press, box, Qt::Key_unknown, QString(letter), {});
            QTest::sendKeyEvent(QTest::Release, box, Qt::Key_unknown, QString(letter), {});
        }
    }
}

QString Shown(QAbstractItemView *view, int row)
{
    return view->model()->index(row, 0).data().toString();
}

} // namespace

class TstNames : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::filesystem::path m_folder;

    void Page(const std::string &name, const char *marker)
    {
        std::ofstream page(m_folder / name);
        page << "<html><body>" << marker << "</body></html>";
        QVERIFY(page.good());
    }

    // What the dialog showed, read inside it.
    struct Seen
    {
        QString row;    // the chosen row's text
        QString label;  // the folder label, for InFolder
        QString folder; // the file list's folder when the choice was made
    };

    // A row that is not there ends the dialog at once: the row's text then tells.
    void Choose(QDialog *dialog, Via via, const QString &name, Seen &seen)
    {
        const DialogControls controls(dialog);
        if (via == Via::Typed) {
            Type(controls.m_name, name);
            QTest::mouseClick(controls.m_ok, Qt::LeftButton);
            return;
        }
        if (via == Via::InFolder) {
            const int row = RowNamed(controls.m_folders, name);
            if (row < 0)
                return dialog->reject();
            seen.row = Shown(controls.m_folders, row);
            DoubleClickRow(controls.m_folders, row);
            seen.label = controls.m_folderLabel->text();
        }
        seen.folder = controls.m_files->Path();
        const int row =
            RowNamed(controls.m_files, via == Via::InFolder ? QStringLiteral("pagina.htm") : name);
        if (row < 0)
            return dialog->reject();
        if (via != Via::InFolder)
            seen.row = Shown(controls.m_files, row);
        if (via == Via::Picked) {
            ClickRow(controls.m_files, row);
            QTest::keyClick(controls.m_files, Qt::Key_Return);
        } else {
            DoubleClickRow(controls.m_files, row);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_folder = QFile::encodeName(m_dir.filePath(QStringLiteral("nomi"))).toStdString();
        QVERIFY(std::filesystem::create_directory(m_folder));
        Page("caf\xe9.htm", "LATIN1");
        Page("caf\xef\xbf\xbd.htm", "SOSTITUTO");
        Page("caf\xc3\xa9.htm", "UTF8");
        Page("\xff"
             "inizio.htm",
             "INIZIO");
        Page("mez\x80zo.htm", "MEZZO");
        Page(":due.htm", "DUE");
        QVERIFY(std::filesystem::create_directory(m_folder / "fine\xc3"));
        Page("fine\xc3/pagina.htm", "FINE");
    }

    // QTemporaryDir cannot remove names that are not UTF-8.
    void cleanupTestCase() { std::filesystem::remove_all(m_folder); }

    // A file's address is its own path, its bytes percent-encoded; for a name that is text it is
    // the address Qt makes of that path. The name it stands for is the name it was made of, under
    // "file:" and under the program's own scheme alike.
    void fileUrl_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("url");
        const QByteArray here = "file://" + QFile::encodeName(m_dir.path());
        QTest::newRow("Latin-1 byte")
            << "/x/caf" + Byte(0xE9) + ".htm" << QByteArray("file:///x/caf%E9.htm");
        QTest::newRow("U+FFFD itself")
            << QStringLiteral("/x/caf\uFFFD.htm") << QByteArray("file:///x/caf%EF%BF%BD.htm");
        QTest::newRow(": first, relative") << QStringLiteral(":due.htm") << here + "/:due.htm";
        QTest::newRow("resource, relative")
            << QStringLiteral(":/icons/lindavo.png") << here + "/:/icons/lindavo.png";
        QTest::newRow("scheme-like, relative")
            << QStringLiteral("qrc:/a.htm") << here + "/qrc:/a.htm";
        QTest::newRow("two slashes first")
            << QStringLiteral("//host/a.htm") << QByteArray("file:///host/a.htm");
        QTest::newRow("delimiters") << QStringLiteral("/x/a#b?c%d e[f].htm")
                                    << QByteArray("file:///x/a%23b%3Fc%25d%20e[f].htm");
        QTest::newRow("dots") << QStringLiteral("/x/y/../z/./a.htm")
                              << QByteArray("file:///x/y/../z/./a.htm");
    }

    void fileUrl()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, url);
        CurrentFolder current(m_dir.path());
        const QUrl made = DiskName::Url(name);
        QCOMPARE(made.toEncoded(), url);
        if (DiskName::Bytes(name) == name.toUtf8() && name.startsWith(QLatin1Char('/')) &&
            !name.startsWith(QLatin1String("//")))
            QCOMPARE(made, QUrl::fromLocalFile(name));
        const QString absolute = DiskName::NameOf(made);
        QVERIFY(absolute.startsWith(QLatin1Char('/')) && !absolute.contains(QLatin1String("//")));
        QCOMPARE(DiskName::Url(absolute), made);
        if (name.startsWith(QLatin1Char('/')) && !name.startsWith(QLatin1String("//")))
            QCOMPARE(absolute, name);
        // The scheme's address takes "." and ".." away, as the engine does for a file's.
        const QUrl file = made.adjusted(QUrl::NormalizePathSegments);
        const QUrl scheme = LocalScheme::Address(name);
        QCOMPARE(scheme.toEncoded(), "lindavo:" + file.toEncoded().mid(int(qstrlen("file://"))));
        QCOMPARE(LocalScheme::FileName(scheme), DiskName::NameOf(file));
        // What the engine hands back: the address as it holds it, a query and a fragment added.
        const QUrl asked = QUrl::fromEncoded(scheme.toEncoded() + "?q=1#f", QUrl::StrictMode);
        QCOMPARE(LocalScheme::FileName(asked), DiskName::NameOf(file));
        QCOMPARE(LocalScheme::FileAddress(asked).toEncoded(), file.toEncoded() + "?q=1#f");
    }

    void opens_data()
    {
        QTest::addColumn<int>("via");
        QTest::addColumn<QString>("name");   // as the list holds it, or as typed
        QTest::addColumn<QString>("shown");  // the row's text, for a listed name
        QTest::addColumn<QString>("marker"); // the page's text; empty for warning [6]
        const QString latin1 = "caf" + Byte(0xE9) + ".htm";
        const QString replacement = QStringLiteral("caf\uFFFD.htm");
        const QString qtLogo = QStringLiteral(":/qt-project.org/qmessagebox/images/qtlogo-64.png");
        QTest::newRow("Latin-1, picked")
            << int(Via::Picked) << latin1 << replacement << QStringLiteral("LATIN1");
        QTest::newRow("Latin-1, double click")
            << int(Via::DoubleClicked) << latin1 << replacement << QStringLiteral("LATIN1");
        QTest::newRow("U+FFFD itself, picked")
            << int(Via::Picked) << replacement << replacement << QStringLiteral("SOSTITUTO");
        QTest::newRow("U+FFFD itself, typed")
            << int(Via::Typed) << replacement << QString() << QStringLiteral("SOSTITUTO");
        QTest::newRow("UTF-8 é, typed")
            << int(Via::Typed) << QStringLiteral("café.htm") << QString() << QStringLiteral("UTF8");
        QTest::newRow("stray byte first") << int(Via::Picked) << Byte(0xFF) + "inizio.htm"
                                          << Mark + "inizio.htm" << QStringLiteral("INIZIO");
        QTest::newRow("stray byte inside")
            << int(Via::DoubleClicked) << "mez" + Byte(0x80) + "zo.htm"
            << "mez" + Mark + "zo.htm" << QStringLiteral("MEZZO");
        QTest::newRow("cut sequence last, a folder")
            << int(Via::InFolder) << "fine" + Byte(0xC3) << "fine" + Mark << QStringLiteral("FINE");
        QTest::newRow(": first, picked") << int(Via::Picked) << QStringLiteral(":due.htm")
                                         << QStringLiteral(":due.htm") << QStringLiteral("DUE");
        QTest::newRow(": first, typed")
            << int(Via::Typed) << QStringLiteral(":due.htm") << QString() << QStringLiteral("DUE");
        QTest::newRow("Qt's resource") << int(Via::Typed) << qtLogo << QString() << QString();
        QTest::newRow("the program's resource")
            << int(Via::Typed) << QStringLiteral(":/icons/lindavo.png") << QString() << QString();
        QTest::newRow("resource address")
            << int(Via::Typed) << QStringLiteral("qrc:/icons/lindavo.png") << QString()
            << QString();
        QTest::newRow("file address of a page")
            << int(Via::Typed)
            << QStringLiteral("file://") + m_dir.filePath(QStringLiteral("nomi/:due.htm"))
            << QString() << QString();
    }

    void opens()
    {
        QFETCH(int, via);
        QFETCH(QString, name);
        QFETCH(QString, shown);
        QFETCH(QString, marker);
        if (name.startsWith(QLatin1String(":/")))
            QVERIFY(QFile(name).size() > 0); // the resource is there for Qt to find

        CurrentFolder current(m_dir.filePath(QStringLiteral("nomi")));
        FrmPrincipale window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QSignalSpy loads(window.WB1(), &QWebEngineView::loadFinished);
        WarningCatcher warnings;
        Seen seen;
        ModalStep step(QStringLiteral("frmfiles"),
                       [&](QDialog *dialog) { Choose(dialog, Via(via), name, seen); });
        QVERIFY(ChooseMenu(window, Qt::Key_A));
        QVERIFY(step.Ran());
        QVERIFY(!step.TimedOut());

        QCOMPARE(seen.row, shown);
        if (Via(via) == Via::InFolder)
            QCOMPARE(seen.label, m_dir.filePath("nomi/fine") + Mark);
        const QString picked = Via(via) == Via::InFolder ? seen.folder + "/pagina.htm"
                               : Via(via) == Via::Typed  ? name
                                                         : seen.folder + '/' + name;
        QCOMPARE(window.NomeFile, picked);
        if (marker.isEmpty()) {
            QCOMPARE(warnings.Texts(), QStringList{Warnings::FileNotFound()});
            QCOMPARE(loads.count(), 0);
            return;
        }
        QCOMPARE(warnings.Texts(), QStringList());
        QVERIFY(loads.wait(20000));
        QVERIFY(loads.at(0).at(0).toBool());
        QCOMPARE(PageText(window.WB1()), marker);
    }
};

LINDAVO_TEST_MAIN(TstNames)
#include "tst_names.moc"
