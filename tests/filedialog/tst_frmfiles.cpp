#include "common/warnings.h"
#include "filedialog/frmfiles.h"
#include "harness.h"
#include "testmain.h"
#include "toolkit/dirlist.h"
#include "toolkit/drivelist.h"
#include "toolkit/drives.h"
#include "toolkit/filelist.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>

using namespace Harness;

namespace {

void Crea(const QString &name)
{
    QFile file(name);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(name));
    file.write("<html></html>");
}

} // namespace

class TstFrmFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_radice;  // a drive of its own holding the pages; the current folder
    QTemporaryDir m_seconda; // another readable drive
    QString m_mancante;      // a drive whose root does not exist
    QString m_partenza;
    // The coordination fields the dialog answers through.
    QString m_nomeFile;
    QString m_com;

    template <class T> T *Controllo(frmfiles &dialogo, const char *nome)
    {
        T *controllo = dialogo.findChild<T *>(QLatin1String(nome));
        if (!controllo)
            qWarning("missing control %s", nome);
        return controllo;
    }

    QString R(const QString &relativo = QString()) const
    {
        return relativo.isEmpty() ? m_radice.path() : m_radice.filePath(relativo);
    }

    void Mostra(frmfiles &dialogo)
    {
        dialogo.show();
        QVERIFY(WaitActive(&dialogo));
    }

    struct Stato
    {
        QString drive, cartella, file, etichetta;
    };

    Stato Leggi(frmfiles &dialogo)
    {
        return {Controllo<DriveList>(dialogo, "drvunita")->Drive(),
                Controllo<DirList>(dialogo, "dirdirectory")->Path(),
                Controllo<FileList>(dialogo, "filfile")->Path(),
                Controllo<QLabel>(dialogo, "lblnomedir")->text()};
    }

    // The drive list shows the drive of the folder list's path; the file list and the folder
    // label stand on that path.
    void VerificaAccordo(frmfiles &dialogo)
    {
        const Stato stato = Leggi(dialogo);
        QCOMPARE(stato.file, stato.cartella);
        QCOMPARE(stato.etichetta, stato.cartella);
        QCOMPARE(stato.drive, Drives::RootOf(stato.cartella, Drives::Roots()));
    }

    void AggiungiUnita()
    {
        Drives::AddRootForTesting(m_radice.path());
        Drives::AddRootForTesting(m_seconda.path());
        Drives::AddRootForTesting(m_mancante);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_radice.isValid() && m_seconda.isValid());
        for (const char *nome : {"pagina.htm", "PAGE.HTM", "b.html", "nota.txt", ".nascosto.htm"})
            Crea(R(QLatin1String(nome)));
        QVERIFY(QDir().mkpath(R(QStringLiteral("sotto"))));
        QVERIFY(QDir().mkpath(R(QStringLiteral(".cache"))));
        Crea(R(QStringLiteral("sotto/dentro.htm")));
        Crea(m_seconda.filePath(QStringLiteral("altrove.htm")));
        m_mancante = m_radice.path() + QStringLiteral("-non-esiste");
        AggiungiUnita();
        m_partenza = QDir::currentPath();
        QVERIFY(QDir::setCurrent(m_radice.path()));
    }

    void cleanupTestCase()
    {
        QDir::setCurrent(m_partenza);
        Drives::ClearRootsForTesting();
    }

    void init()
    {
        m_com = QStringLiteral("html");
        m_nomeFile = QStringLiteral("vecchio.htm");
    }

    void window()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        QCOMPARE(dialogo.objectName(), QStringLiteral("frmfiles"));
        QCOMPARE(dialogo.windowFlags(), Qt::Dialog | Qt::CustomizeWindowHint);
        QCOMPARE(dialogo.windowTitle(), QString());
        QVERIFY(!dialogo.windowIcon().isNull());
        QCOMPARE(dialogo.minimumSize(), QSize(401, 369));
        QCOMPARE(dialogo.maximumSize(), QSize(401, 369));
        QCOMPARE(dialogo.backgroundRole(), QPalette::Midlight);
        QVERIFY(dialogo.autoFillBackground());
        Mostra(dialogo);
        QCOMPARE(dialogo.size(), QSize(401, 369));
        const QPoint centro = dialogo.screen()->availableGeometry().center();
        QVERIFY(qAbs(dialogo.frameGeometry().center().x() - centro.x()) <= 1);
        QVERIFY(qAbs(dialogo.frameGeometry().center().y() - centro.y()) <= 1);
    }

    void controls_data()
    {
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("tipo");
        QTest::addColumn<QString>("testo");
        QTest::addColumn<QRect>("posto");
        QTest::addColumn<int>("peso");
        QTest::addColumn<int>("bordo"); // QFrame::Shape of a label, -1 for other kinds
        QTest::addColumn<Qt::CursorShape>("puntatore");
        const int bold = QFont::Bold;
        const int normal = QApplication::font().weight();
        const Qt::CursorShape mano = Qt::PointingHandCursor;
        const Qt::CursorShape freccia = Qt::ArrowCursor;
        const int nessuno = QFrame::NoFrame;
        const int linea = QFrame::Box;
        auto riga = [](const char *nome) -> QTestData & {
            return QTest::newRow(nome) << QString::fromLatin1(nome);
        };
        riga("lblnomefile") << "QLabel"
                            << "Nome Files :" << QRect(48, 8, 105, 17) << bold << nessuno
                            << freccia;
        riga("filfile") << "FileList"
                        << "" << QRect(8, 48, 185, 201) << normal << -1 << mano;
        riga("txtnomefile") << "QLineEdit"
                            << "" << QRect(8, 24, 185, 19) << normal << -1 << mano;
        riga("lbltipofile") << "QLabel"
                            << "Tipo file :" << QRect(48, 256, 97, 17) << bold << nessuno
                            << freccia;
        riga("cbotipofile") << "QComboBox"
                            << "" << QRect(8, 272, 185, 21) << normal << -1 << mano;
        riga("cmdannulla") << "QPushButton"
                           << "&Annulla" << QRect(48, 304, 105, 33) << bold << -1 << mano;
        riga("lbldirectory") << "QLabel"
                             << "Directory :" << QRect(256, 8, 81, 17) << bold << nessuno
                             << freccia;
        riga("cmdok") << "QPushButton"
                      << "&OK" << QRect(240, 304, 105, 33) << bold << -1 << mano;
        riga("dirdirectory") << "DirList"
                             << "" << QRect(200, 48, 193, 201) << normal << -1 << mano;
        riga("lblunita") << "QLabel"
                         << "Unità :" << QRect(256, 256, 81, 17) << bold << nessuno << freccia;
        riga("drvunita") << "DriveList" << m_radice.path() << QRect(200, 272, 193, 21) << normal
                         << -1 << mano;
        riga("lblnomedir") << "QLabel" << m_radice.path() + "/" << QRect(200, 24, 193, 19) << normal
                           << linea << freccia;
        riga("lblinforma") << "QLabel"
                           << "" << QRect(8, 344, 385, 17) << normal << linea << freccia;
    }

    void controls()
    {
        QFETCH(QString, nome);
        QFETCH(QString, tipo);
        QFETCH(QString, testo);
        QFETCH(QRect, posto);
        QFETCH(int, peso);
        QFETCH(int, bordo);
        QFETCH(Qt::CursorShape, puntatore);
        frmfiles dialogo(m_nomeFile, m_com);
        auto *controllo = dialogo.findChild<QWidget *>(nome);
        QVERIFY(controllo);
        QCOMPARE(controllo->parentWidget(), &dialogo);
        QCOMPARE(QString::fromLatin1(controllo->metaObject()->className()), tipo);
        const QVariant proprieta = controllo->property("text");
        const QString letto = proprieta.isValid() ? proprieta.toString()
                              : qobject_cast<QComboBox *>(controllo)
                                  ? qobject_cast<QComboBox *>(controllo)->currentText()
                                  : QString();
        QCOMPARE(letto, testo);
        QCOMPARE(controllo->geometry(), posto);
        QCOMPARE(controllo->font().weight(), peso);
        if (peso == QFont::Bold) {
            QCOMPARE(controllo->font().families().value(0), QStringLiteral("MS Sans Serif"));
            QCOMPARE(controllo->font().pointSizeF(), 8.25);
        }
        if (auto *etichetta = qobject_cast<QLabel *>(controllo))
            QCOMPARE(int(etichetta->frameShape()), bordo);
        QCOMPARE(controllo->cursor().shape(), puntatore);
        QVERIFY(!controllo->isHidden());
        QVERIFY(controllo->isEnabled());
    }

    void openingAndTabOrder()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        QStringList giro;
        RunModal(dialogo, [&] {
            QCOMPARE(QApplication::focusWidget(), Controllo<QWidget>(dialogo, "filfile"));
            for (int i = 0; i < 8; ++i) {
                giro.append(QApplication::focusWidget()->objectName());
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            }
            dialogo.reject();
        });
        QCOMPARE(giro, QStringList({"filfile", "txtnomefile", "cbotipofile", "cmdannulla", "cmdok",
                                    "dirdirectory", "drvunita", "filfile"}));
    }

    void openingState()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        auto *filfile = Controllo<FileList>(dialogo, "filfile");
        QVERIFY(filfile->hasFocus());
        QCOMPARE(Controllo<QLineEdit>(dialogo, "txtnomefile")->text(), QString());
        QCOMPARE(Controllo<QLabel>(dialogo, "lblinforma")->text(), QString());
        QCOMPARE(filfile->FileName(), QString()); // the focus's current row is no pick
        QCOMPARE(Leggi(dialogo).cartella, m_radice.path() + QLatin1Char('/'));
        VerificaAccordo(dialogo);
        QCOMPARE(Rows(filfile), QStringList({"PAGE.HTM", "pagina.htm"}));
        QCOMPARE(Rows(Controllo<DirList>(dialogo, "dirdirectory")),
                 QStringList({m_radice.path(), "sotto"}));
    }

    void pickAndOpen()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        auto *filfile = Controllo<FileList>(dialogo, "filfile");
        auto *txtnomefile = Controllo<QLineEdit>(dialogo, "txtnomefile");
        ClickRow(filfile, QStringLiteral("pagina.htm"));
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));
        QTest::keyClicks(txtnomefile, QStringLiteral("xyz"));
        ClickRow(filfile, QStringLiteral("PAGE.HTM"));
        QCOMPARE(txtnomefile->text(), QStringLiteral("PAGE.HTM"));
        QTest::keyClick(filfile, Qt::Key_Down);
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));
        txtnomefile->clear();
        QTest::keyClicks(txtnomefile, QStringLiteral("zz"));
        ClickRow(filfile, QStringLiteral("pagina.htm")); // the file already selected, picked again
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm"));

        DoubleClickRow(Controllo<DirList>(dialogo, "dirdirectory"), QStringLiteral("sotto"));
        QCOMPARE(Leggi(dialogo).cartella, R(QStringLiteral("sotto")));
        QCOMPARE(Rows(filfile), QStringList({"dentro.htm"}));
        QCOMPARE(txtnomefile->text(), QStringLiteral("pagina.htm")); // kept
        VerificaAccordo(dialogo);
    }

    // Space on a folder opens it, as a double click does: a subfolder, then a folder on the way.
    void spaceOpensAFolder()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        qint16 tipo = 1;
        dialogo.descrizione_file(tipo);
        Mostra(dialogo);
        auto *dirdirectory = Controllo<DirList>(dialogo, "dirdirectory");
        dirdirectory->setFocus();
        dirdirectory->setCurrentIndex(
            dirdirectory->model()->index(RowOf(dirdirectory, QStringLiteral("sotto")), 0));
        QTest::keyClick(dirdirectory, Qt::Key_Space);
        QCOMPARE(Leggi(dialogo).cartella, R(QStringLiteral("sotto")));
        QCOMPARE(Rows(Controllo<FileList>(dialogo, "filfile")), QStringList({"dentro.htm"}));
        VerificaAccordo(dialogo);
        dirdirectory->setCurrentIndex(dirdirectory->model()->index(0, 0));
        QTest::keyClick(dirdirectory, Qt::Key_Space);
        QCOMPARE(Leggi(dialogo).cartella, R() + QDir::separator()); // a drive's root
        QVERIFY(dialogo.isVisible());
    }

    // Every control that Tab reaches shows that it holds the focus.
    void focusIsShown()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        qint16 tipo = 1;
        dialogo.descrizione_file(tipo);
        Mostra(dialogo);
        QCOMPARE(FocusNotShown(&dialogo, {"txtnomefile", "cbotipofile", "cmdannulla", "cmdok",
                                          "dirdirectory", "drvunita", "filfile"}),
                 QStringList());
    }

    void confirmName_data()
    {
        QTest::addColumn<QString>("cartella"); // a subfolder to open first, or none
        QTest::addColumn<QString>("scelto");   // a file to click, or none
        QTest::addColumn<QString>("digitato"); // typed over the name box, unless null
        QTest::addColumn<QString>("atteso");   // "<R>" stands for the drive's root
        QTest::newRow("root, picked file") << ""
                                           << "pagina.htm" << QString() << "<R>/pagina.htm";
        QTest::newRow("subfolder, picked file")
            << "sotto"
            << "dentro.htm" << QString() << "<R>/sotto/dentro.htm";
        QTest::newRow("typed as selected") << ""
                                           << "pagina.htm"
                                           << "pagina.htm"
                                           << "<R>/pagina.htm";
        QTest::newRow("typed, other case") << ""
                                           << "pagina.htm"
                                           << "PAGINA.htm"
                                           << "PAGINA.htm";
        QTest::newRow("typed, nothing selected") << ""
                                                 << ""
                                                 << "pagina.htm"
                                                 << "pagina.htm";
        QTest::newRow("full path typed") << "sotto"
                                         << "dentro.htm"
                                         << "/altrove/x.htm"
                                         << "/altrove/x.htm";
        QTest::newRow("blanks") << ""
                                << ""
                                << "   "
                                << "   ";
        QTest::newRow("empty: [5]") << ""
                                    << ""
                                    << ""
                                    << "";
    }

    void confirmName()
    {
        QFETCH(QString, cartella);
        QFETCH(QString, scelto);
        QFETCH(QString, digitato);
        QFETCH(QString, atteso);
        atteso.replace(QStringLiteral("<R>"), m_radice.path());
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        WarningCatcher avvisi;
        bool apertoDopo = true;
        QString comDopo;
        const int risultato = [&] {
            RunModal(dialogo, [&] {
                if (!cartella.isEmpty())
                    DoubleClickRow(Controllo<DirList>(dialogo, "dirdirectory"), cartella);
                if (!scelto.isEmpty())
                    ClickRow(Controllo<FileList>(dialogo, "filfile"), scelto);
                auto *txtnomefile = Controllo<QLineEdit>(dialogo, "txtnomefile");
                if (!digitato.isNull()) {
                    txtnomefile->selectAll();
                    QTest::keyClick(txtnomefile, Qt::Key_Delete);
                    QTest::keyClicks(txtnomefile, digitato);
                }
                QTest::mouseClick(Controllo<QPushButton>(dialogo, "cmdok"), Qt::LeftButton);
                apertoDopo = dialogo.isVisible();
                comDopo = m_com;
                if (apertoDopo)
                    QTest::mouseClick(Controllo<QPushButton>(dialogo, "cmdannulla"),
                                      Qt::LeftButton);
            });
            return dialogo.result();
        }();
        if (atteso.isEmpty()) {
            QCOMPARE(avvisi.Texts(), QStringList{Warnings::NothingEntered()});
            QVERIFY(apertoDopo);
            QCOMPARE(comDopo, QStringLiteral("html"));
            QCOMPARE(m_nomeFile, QStringLiteral("vecchio.htm"));
        } else {
            QCOMPARE(avvisi.Texts(), QStringList());
            QVERIFY(!apertoDopo);
            QCOMPARE(risultato, int(QDialog::Accepted));
            QCOMPARE(m_nomeFile, atteso);
        }
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    void doubleClickConfirms()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        RunModal(dialogo, [&] {
            QTest::keyClicks(Controllo<QLineEdit>(dialogo, "txtnomefile"), QStringLiteral("x"));
            DoubleClickRow(Controllo<FileList>(dialogo, "filfile"), QStringLiteral("PAGE.HTM"));
        });
        QCOMPARE(dialogo.result(), int(QDialog::Accepted));
        QCOMPARE(m_nomeFile, R(QStringLiteral("PAGE.HTM")));
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    void closing_data()
    {
        QTest::addColumn<QString>("com");
        QTest::addColumn<QString>("nome");
        QTest::addColumn<QString>("azione");
        QTest::addColumn<QString>("avviso");
        QTest::addColumn<QString>("nomeFile");
        QTest::addColumn<QString>("comDopo"); // right after the action
        QTest::addColumn<bool>("aperto");
        QTest::newRow("OK, empty name") << "html"
                                        << ""
                                        << "ok" << Warnings::NothingEntered() << "vecchio.htm"
                                        << "html" << true;
        QTest::newRow("OK, html") << "html"
                                  << "n.htm"
                                  << "ok"
                                  << ""
                                  << "n.htm"
                                  << "frmprincipale" << false;
        QTest::newRow("OK, Com empty") << ""
                                       << "n.htm"
                                       << "ok" << Warnings::CommunicationFailed("") << "vecchio.htm"
                                       << "" << true;
        QTest::newRow("OK, Com info")
            << "info"
            << "n.htm"
            << "ok" << Warnings::CommunicationFailed("info") << "vecchio.htm"
            << "info" << true;
        QTest::newRow("OK, Com HTML")
            << "HTML"
            << "n.htm"
            << "ok" << Warnings::CommunicationFailed("HTML") << "vecchio.htm"
            << "HTML" << true;
        QTest::newRow("Enter") << "html"
                               << "n.htm"
                               << "enter"
                               << ""
                               << "n.htm"
                               << "frmprincipale" << false;
        QTest::newRow("Annulla") << "html"
                                 << "n.htm"
                                 << "annulla"
                                 << ""
                                 << "vecchio.htm"
                                 << "frmprincipale" << false;
        QTest::newRow("Esc") << "html"
                             << "n.htm"
                             << "esc"
                             << ""
                             << "vecchio.htm"
                             << "frmprincipale" << false;
        QTest::newRow("window closed") << "info"
                                       << "n.htm"
                                       << "close"
                                       << ""
                                       << "vecchio.htm"
                                       << "frmprincipale" << false;
    }

    void closing()
    {
        QFETCH(QString, com);
        QFETCH(QString, nome);
        QFETCH(QString, azione);
        QFETCH(QString, avviso);
        QFETCH(QString, nomeFile);
        QFETCH(QString, comDopo);
        QFETCH(bool, aperto);
        m_com = com;
        frmfiles dialogo(m_nomeFile, m_com);
        WarningCatcher avvisi;
        bool apertoDopo = true;
        QString comLetto, nomeLetto;
        RunModal(dialogo, [&] {
            auto *txtnomefile = Controllo<QLineEdit>(dialogo, "txtnomefile");
            QTest::keyClicks(txtnomefile, nome);
            if (azione == QLatin1String("ok"))
                QTest::mouseClick(Controllo<QPushButton>(dialogo, "cmdok"), Qt::LeftButton);
            else if (azione == QLatin1String("enter"))
                QTest::keyClick(txtnomefile, Qt::Key_Return);
            else if (azione == QLatin1String("annulla"))
                QTest::mouseClick(Controllo<QPushButton>(dialogo, "cmdannulla"), Qt::LeftButton);
            else if (azione == QLatin1String("esc"))
                QTest::keyClick(txtnomefile, Qt::Key_Escape);
            else
                dialogo.close();
            apertoDopo = dialogo.isVisible();
            comLetto = m_com;
            nomeLetto = m_nomeFile;
            if (apertoDopo) {
                QCOMPARE(txtnomefile->text(), nome);
                dialogo.close();
            }
        });
        QCOMPARE(avvisi.Texts(), avviso.isEmpty() ? QStringList() : QStringList{avviso});
        for (const WarningCatcher::Box &letto : std::as_const(avvisi.m_boxes)) {
            QCOMPARE(letto.m_icon, QMessageBox::Warning);
            QCOMPARE(letto.m_title, QStringLiteral("Errore"));
            QCOMPARE(letto.m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        }
        QCOMPARE(apertoDopo, aperto);
        QCOMPARE(comLetto, comDopo);
        QCOMPARE(nomeLetto, nomeFile);
        QCOMPARE(m_com, QStringLiteral("frmprincipale")); // every closing
    }

    // Enter presses the default button from every control that is not a button; Esc the
    // cancel button. Neither opens a folder nor picks a file on the way.
    void enterAndEscape_data()
    {
        QTest::addColumn<QString>("controllo");
        QTest::addColumn<int>("tasto");
        QTest::addColumn<int>("risultato");
        for (const char *nome :
             {"filfile", "txtnomefile", "cbotipofile", "dirdirectory", "drvunita"}) {
            QTest::addRow("Enter in %s", nome)
                << nome << int(Qt::Key_Return) << int(QDialog::Accepted);
            QTest::addRow("keypad Enter in %s", nome)
                << nome << int(Qt::Key_Enter) << int(QDialog::Accepted);
            QTest::addRow("Esc in %s", nome)
                << nome << int(Qt::Key_Escape) << int(QDialog::Rejected);
        }
        QTest::addRow("Enter on cmdannulla")
            << "cmdannulla" << int(Qt::Key_Return) << int(QDialog::Rejected);
        QTest::addRow("Enter on cmdok") << "cmdok" << int(Qt::Key_Return) << int(QDialog::Accepted);
    }

    void enterAndEscape()
    {
        QFETCH(QString, controllo);
        QFETCH(int, tasto);
        QFETCH(int, risultato);
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        QString cartella, nome;
        int voci = 0;
        RunModal(dialogo, [&] {
            QTest::keyClicks(Controllo<QLineEdit>(dialogo, "txtnomefile"), QStringLiteral("x.htm"));
            auto *widget = dialogo.findChild<QWidget *>(controllo);
            widget->setFocus();
            QCOMPARE(QApplication::focusWidget(), widget);
            if (qobject_cast<DirList *>(widget))
                QTest::keyClick(widget, Qt::Key_End); // the last row is current: a subfolder
            cartella = Leggi(dialogo).cartella;
            nome = Controllo<QLineEdit>(dialogo, "txtnomefile")->text();
            QTest::keyClick(QApplication::focusWidget(), Qt::Key(tasto));
            voci = Controllo<QComboBox>(dialogo, "cbotipofile")->count();
        });
        QCOMPARE(dialogo.result(), risultato);
        QCOMPARE(Leggi(dialogo).cartella, cartella);
        QCOMPARE(voci, 2);
        if (risultato == QDialog::Accepted)
            QCOMPARE(m_nomeFile, nome);
        else
            QCOMPARE(m_nomeFile, QStringLiteral("vecchio.htm"));
        QCOMPARE(m_com, QStringLiteral("frmprincipale"));
    }

    void typeListFilledTwice()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        WarningCatcher avvisi;
        dialogo.descrizione_file(1);
        dialogo.descrizione_file(1);
        auto *cbotipofile = Controllo<QComboBox>(dialogo, "cbotipofile");
        QCOMPARE(cbotipofile->count(), 2);
        QCOMPARE(cbotipofile->itemText(0), QStringLiteral("File Internet (*.htm)"));
        QCOMPARE(cbotipofile->itemText(1), QStringLiteral("File Internet (*.html)"));
        QCOMPARE(cbotipofile->currentIndex(), 0);
        QCOMPARE(cbotipofile->currentText(), QStringLiteral("File Internet (*.htm)"));
        QCOMPARE(Controllo<FileList>(dialogo, "filfile")->Pattern(), QStringLiteral("*.htm"));
        QVERIFY(avvisi.m_boxes.isEmpty());
    }

    void otherKinds_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("0") << 0;
        QTest::newRow("2") << 2;
        QTest::newRow("-1") << -1;
    }

    void otherKinds()
    {
        QFETCH(int, tipo);
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        WarningCatcher avvisi;
        dialogo.descrizione_file(qint16(tipo));
        QCOMPARE(
            avvisi.Texts(),
            QStringList({Warnings::TypeNotAccepted(),
                         QStringLiteral("Numero dell'Errore >  380\r\nDescrizione "
                                        "dell'Errore > Valore di proprietà non valido. [2]")}));
        for (const WarningCatcher::Box &letto : std::as_const(avvisi.m_boxes)) {
            QCOMPARE(letto.m_icon, QMessageBox::Warning);
            QCOMPARE(letto.m_title, QStringLiteral("Errore"));
        }
        QCOMPARE(Controllo<QComboBox>(dialogo, "cbotipofile")->count(), 0);
        QCOMPARE(Controllo<FileList>(dialogo, "filfile")->Pattern(), QStringLiteral("*.htm"));
    }

    void switchingTypes()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        auto *cbotipofile = Controllo<QComboBox>(dialogo, "cbotipofile");
        auto *filfile = Controllo<FileList>(dialogo, "filfile");
        auto *txtnomefile = Controllo<QLineEdit>(dialogo, "txtnomefile");
        QTest::keyClicks(txtnomefile, QStringLiteral("tenuto"));

        QVERIFY(PickFromList(cbotipofile, QStringLiteral("File Internet (*.html)")));
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.html"));
        QCOMPARE(Rows(filfile), QStringList({"b.html"}));
        QVERIFY(PickFromList(cbotipofile, QStringLiteral("File Internet (*.htm)")));
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.htm"));
        QCOMPARE(Rows(filfile), QStringList({"PAGE.HTM", "pagina.htm"}));
        QCOMPARE(txtnomefile->text(), QStringLiteral("tenuto"));

        // Typing over the text field picks nothing and adds nothing.
        cbotipofile->setFocus();
        cbotipofile->lineEdit()->selectAll();
        QTest::keyClicks(cbotipofile, QStringLiteral("File Internet (*.html)"));
        QTest::keyClick(cbotipofile, Qt::Key_Tab);
        QCOMPARE(cbotipofile->count(), 2);
        QCOMPARE(filfile->Pattern(), QStringLiteral("*.htm"));
    }

    void driveChange()
    {
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        auto *drvunita = Controllo<DriveList>(dialogo, "drvunita");
        auto *txtnomefile = Controllo<QLineEdit>(dialogo, "txtnomefile");
        QTest::keyClicks(txtnomefile, QStringLiteral("tenuto"));
        WarningCatcher avvisi;

        QVERIFY(PickFromList(drvunita, m_seconda.path()));
        QCOMPARE(avvisi.m_boxes.size(), 0);
        QCOMPARE(Leggi(dialogo).cartella, m_seconda.path() + QLatin1Char('/'));
        QCOMPARE(Rows(Controllo<FileList>(dialogo, "filfile")), QStringList({"altrove.htm"}));
        VerificaAccordo(dialogo);

        // The warning is shown and closed inside the pick.
        QVERIFY(PickFromList(drvunita, m_mancante));
        QCOMPARE(avvisi.Texts(), QStringList{QStringLiteral("Unità errata ! [3]")});
        QCOMPARE(avvisi.m_boxes[0].m_icon, QMessageBox::Warning);
        QCOMPARE(avvisi.m_boxes[0].m_title, QStringLiteral("Errore"));
        QCOMPARE(avvisi.m_boxes[0].m_buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(drvunita->Drive(), m_seconda.path());
        QCOMPARE(drvunita->currentText(), m_seconda.path());
        QCOMPARE(Leggi(dialogo).cartella, m_seconda.path() + QLatin1Char('/'));
        VerificaAccordo(dialogo);
        QCOMPARE(txtnomefile->text(), QStringLiteral("tenuto"));
        QVERIFY(dialogo.isVisible());
    }

    // The restored drive cannot be read either: one more warning, then the dialog stands.
    void driveRestoreFails()
    {
        QTemporaryDir terza;
        Drives::AddRootForTesting(terza.path());
        frmfiles dialogo(m_nomeFile, m_com);
        Mostra(dialogo);
        auto *drvunita = Controllo<DriveList>(dialogo, "drvunita");
        WarningCatcher avvisi;
        QVERIFY(PickFromList(drvunita, terza.path()));
        QCOMPARE(Leggi(dialogo).cartella, terza.path() + QLatin1Char('/'));
        const QString via = terza.path() + QStringLiteral("-via");
        QVERIFY(QDir().rename(terza.path(), via));

        QVERIFY(PickFromList(drvunita, m_mancante));
        QCOMPARE(avvisi.Texts(), QStringList(2, Warnings::WrongDrive()));
        QCOMPARE(drvunita->Drive(), terza.path());
        VerificaAccordo(dialogo);
        QVERIFY(dialogo.isVisible());
        QVERIFY(QDir().rename(via, terza.path()));
        Drives::ClearRootsForTesting();
        AggiungiUnita();
    }

    void hints_data()
    {
        QTest::addColumn<QString>("superficie");
        QTest::addColumn<QString>("testo"); // null: left as it was
        QTest::newRow("cmdannulla") << "cmdannulla"
                                    << "Chiudi o Esci dalla Finestra";
        QTest::newRow("cmdok") << "cmdok"
                               << "Conferma la Scelta";
        QTest::newRow("dirdirectory") << "dirdirectory"
                                      << "Elenco delle Directory";
        QTest::newRow("filfile") << "filfile"
                                 << "Elenco dei Files della Directory attiva";
        QTest::newRow("lblnomedir") << "lblnomedir"
                                    << "Nome della Directory";
        QTest::newRow("txtnomefile") << "txtnomefile"
                                     << "Nome del File Selezionato";
        QTest::newRow("background") << "frmfiles"
                                    << "";
        QTest::newRow("lblunita") << "lblunita"
                                  << "";
        QTest::newRow("lbldirectory") << "lbldirectory"
                                      << "";
        QTest::newRow("lbltipofile") << "lbltipofile"
                                     << "";
        QTest::newRow("lblnomefile") << "lblnomefile"
                                     << "";
        QTest::newRow("drvunita") << "drvunita" << QString();
        QTest::newRow("cbotipofile") << "cbotipofile" << QString();
        QTest::newRow("lblinforma") << "lblinforma" << QString();
    }

    // The pointer moves first over the file list, then onto the surface; each move goes to
    // the innermost widget under the pointer, as the window system's would.
    void hints()
    {
        QFETCH(QString, superficie);
        QFETCH(QString, testo);
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        auto sposta = [&](const QPoint &inDialogo) {
            QWidget *sotto = dialogo.childAt(inDialogo);
            QWidget *bersaglio = sotto ? sotto : &dialogo;
            QTest::mouseMove(bersaglio, bersaglio->mapFrom(&dialogo, inDialogo));
        };
        const QString primo = QStringLiteral("Elenco dei Files della Directory attiva");
        auto *lblinforma = Controllo<QLabel>(dialogo, "lblinforma");
        auto *filfile = Controllo<QWidget>(dialogo, "filfile");
        sposta(filfile->geometry().center() + QPoint(0, 1));
        sposta(filfile->geometry().center());
        QCOMPARE(lblinforma->text(), primo);
        const QPoint punto = superficie == QLatin1String("frmfiles")
                                 ? QPoint(3, 3)
                                 : dialogo.findChild<QWidget *>(superficie)->geometry().center();
        sposta(punto + QPoint(1, 0));
        sposta(punto);
        QCOMPARE(lblinforma->text(), testo.isNull() ? primo : testo);
    }

    void folderRemovedWhileOpen()
    {
        QVERIFY(QDir().mkpath(R(QStringLiteral("via/dentro"))));
        Crea(R(QStringLiteral("via/via.htm")));
        frmfiles dialogo(m_nomeFile, m_com);
        dialogo.descrizione_file(1);
        Mostra(dialogo);
        WarningCatcher avvisi;
        auto *dirdirectory = Controllo<DirList>(dialogo, "dirdirectory");
        auto *filfile = Controllo<FileList>(dialogo, "filfile");

        // A subfolder removed before it is opened.
        QVERIFY(Rows(dirdirectory).contains(QStringLiteral("via")));
        QVERIFY(QDir(R(QStringLiteral("via"))).removeRecursively());
        DoubleClickRow(dirdirectory, QStringLiteral("via"));
        QCOMPARE(Leggi(dialogo).cartella, m_radice.path() + QLatin1Char('/'));
        QVERIFY(!Rows(dirdirectory).contains(QStringLiteral("via")));
        VerificaAccordo(dialogo);

        // The open folder itself removed: its lists stay, and the way back still opens.
        QVERIFY(QDir().mkpath(R(QStringLiteral("via/dentro"))));
        Crea(R(QStringLiteral("via/via.htm")));
        ClickRow(dirdirectory, m_radice.path()); // a click alone opens nothing
        QCOMPARE(Leggi(dialogo).cartella, m_radice.path() + QLatin1Char('/'));
        dirdirectory->SetPath(m_radice.path()); // lists the new folder
        DoubleClickRow(dirdirectory, QStringLiteral("via"));
        QCOMPARE(Rows(filfile), QStringList({"via.htm"}));
        QVERIFY(QDir(R(QStringLiteral("via"))).removeRecursively());
        DoubleClickRow(dirdirectory, QStringLiteral("dentro"));
        QCOMPARE(Leggi(dialogo).cartella, R(QStringLiteral("via")));
        VerificaAccordo(dialogo);
        QVERIFY(PickFromList(Controllo<QComboBox>(dialogo, "cbotipofile"),
                             QStringLiteral("File Internet (*.html)")));
        QCOMPARE(Rows(filfile), QStringList());
        DoubleClickRow(dirdirectory, m_radice.path());
        QCOMPARE(Leggi(dialogo).cartella, m_radice.path() + QLatin1Char('/'));
        QCOMPARE(Rows(filfile), QStringList({"b.html"}));
        VerificaAccordo(dialogo);
        QVERIFY(avvisi.m_boxes.isEmpty());
    }

    // A folder's name that looks like markup is shown letter for letter: the label paints
    // exactly what a plain-text label of the same look paints.
    void folderLabelShowsTheName()
    {
        const QString cartella = QStringLiteral("<i>corsivo&amp;");
        QVERIFY(QDir().mkpath(R(cartella)));
        frmfiles dialogo(m_nomeFile, m_com);
        Mostra(dialogo);
        DoubleClickRow(Controllo<DirList>(dialogo, "dirdirectory"), cartella);
        auto *lblnomedir = Controllo<QLabel>(dialogo, "lblnomedir");
        QCOMPARE(lblnomedir->text(), R(cartella));

        QLabel semplice;
        semplice.setTextFormat(Qt::PlainText);
        semplice.setText(lblnomedir->text());
        semplice.setFont(lblnomedir->font());
        semplice.setPalette(lblnomedir->palette());
        semplice.setFrameStyle(lblnomedir->frameStyle());
        semplice.setAlignment(lblnomedir->alignment());
        semplice.resize(lblnomedir->size());
        const auto immagine = [](QWidget *etichetta) {
            return etichetta->grab().toImage().convertToFormat(QImage::Format_RGB32);
        };
        QCOMPARE(immagine(lblnomedir), immagine(&semplice));
        QVERIFY(QDir(R(cartella)).removeRecursively());
    }
};

LINDAVO_TEST_MAIN(TstFrmFiles)
#include "tst_frmfiles.moc"
