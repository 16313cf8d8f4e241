#include "info/frminfo.h"
#include "main/frmprincipale.h"
#include "testmain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTextBlock>
#include <QTimer>
#include <QWindow>

#include <functional>
#include <memory>

namespace {
const QString Intestazione = QStringLiteral("Contratto d'uso del Software.");
const QString Marcatore = QStringLiteral("> Lindavo 1.0 <");
const QString NotaHardware = QStringLiteral(
    "Questo Programma è stato testato su un computer IBM compatibile, con microprocessore "
    "Pentium I a 200 Mh, 32 MB di memoria Ram, e su computer con CPU Pentium 4 a 200 Ghz con "
    "256 Mb di ram.");

template <class T> T *Controllo(QWidget &finestra, const char *nome)
{
    return finestra.findChild<T *>(QLatin1String(nome));
}

FrmInfo *InfoAperta()
{
    return qobject_cast<FrmInfo *>(QApplication::activeModalWidget());
}

// Runs passi inside the information window's modal loop, as soon as the window is active.
// A guard closes the window if passi could not or did not, so no test can hang.
void Durante(QObject &contesto, std::function<void(FrmInfo &)> passi)
{
    auto *attesa = new QTimer(&contesto);
    QObject::connect(attesa, &QTimer::timeout, &contesto, [attesa, passi] {
        FrmInfo *info = InfoAperta();
        if (!info || !info->isActiveWindow())
            return;
        attesa->stop();
        passi(*info);
    });
    attesa->start(20);
    QTimer::singleShot(15000, &contesto, [] {
        if (FrmInfo *info = InfoAperta())
            info->close();
    });
}

bool Aperta(const QPointer<FrmInfo> &info)
{
    QCoreApplication::processEvents();
    return info && info->isVisible();
}
} // namespace

class TstFrmInfo : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FrmPrincipale> m_principale;

    // "&Files", then "&Info", by keys on the real menu bar; returns when the window has closed.
    bool ApriDalMenu()
    {
        m_principale->activateWindow();
        if (!QTest::qWaitForWindowActive(m_principale.get()))
            return false;
        QTest::keyClick(m_principale.get(), Qt::Key_F, Qt::AltModifier);
        if (!QTest::qWaitFor(
                [] { return qobject_cast<QMenu *>(QApplication::activePopupWidget()); }, 5000))
            return false;
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_I);
        return true;
    }

private slots:
    void initTestCase()
    {
        m_principale = std::make_unique<FrmPrincipale>();
        m_principale->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_principale.get()));
    }

    void cleanupTestCase() { m_principale.reset(); }

    void agreementText()
    {
        const QString testo = FrmInfo::TestoContratto();
        QCOMPARE(testo.size(), 2318);
        QCOMPARE(testo.count(QStringLiteral("\r\n")), 7);
        QCOMPARE(testo.count(QLatin1Char('\r')), 7);
        QCOMPARE(testo.count(QLatin1Char('\n')), 7);
        QVERIFY(!testo.endsWith(QLatin1Char('\n')) && !testo.endsWith(QLatin1Char('\r')));

        const QStringList righe = testo.split(QStringLiteral("\r\n"));
        QCOMPARE(righe.size(), 8);
        QCOMPARE(righe.first(), Intestazione);
        QVERIFY(righe.at(1).contains(Marcatore));

        // The pieces each line is made of.
        const QList<QList<int>> pezziPerRiga = {{1},
                                                {2, 3},
                                                {4, 5},
                                                {6, 7, 8, 9},
                                                {10, 11, 12, 13, 14},
                                                {15, 16},
                                                {17, 18, 19, 20, 21, 22},
                                                {23}};
        const QStringList pezzi = FrmInfo::PezziContratto();
        QCOMPARE(pezzi.size(), 23);
        for (const QString &pezzo : pezzi)
            QVERIFY(!pezzo.isEmpty() && !pezzo.contains(QLatin1Char('\r')) &&
                    !pezzo.contains(QLatin1Char('\n')));
        QVERIFY(pezzi.at(1).contains(Marcatore));
        for (int riga = 0; riga < righe.size(); ++riga) {
            QString attesa;
            for (int numero : pezziPerRiga.at(riga))
                attesa += pezzi.at(numero - 1);
            QCOMPARE(righe.at(riga), attesa);
        }

        FrmInfo info;
        auto *txtabout = Controllo<QPlainTextEdit>(info, "TxtAbout");
        QVERIFY(txtabout);
        QCOMPARE(txtabout->toPlainText(), righe.join(QLatin1Char('\n')));
        QCOMPARE(txtabout->document()->blockCount(), 8);
        QCOMPARE(txtabout->document()->firstBlock().text(), Intestazione);
    }

    void pieceLengths_data()
    {
        QTest::addColumn<int>("pezzo");
        QTest::addColumn<int>("lunghezza");
        const QList<QPair<int, int>> lunghezze = {
            {1, 29},   {2, 75},   {3, 23},  {4, 31},   {5, 24},   {6, 38},
            {7, 76},   {8, 76},   {9, 73},  {13, 83},  {14, 95},  {15, 81},
            {18, 134}, {19, 130}, {20, 58}, {21, 312}, {22, 215}, {23, 152}};
        for (const auto &[pezzo, lunghezza] : lunghezze)
            QTest::addRow("piece %d", pezzo) << pezzo << lunghezza;
    }

    void pieceLengths()
    {
        QFETCH(int, pezzo);
        QFETCH(int, lunghezza);
        QCOMPARE(FrmInfo::PezziContratto().at(pezzo - 1).size(), lunghezza);
    }

    void contrattoRebuildsTheText()
    {
        FrmInfo info;
        auto *txtabout = Controllo<QPlainTextEdit>(info, "TxtAbout");
        const QString attesa = txtabout->toPlainText();
        QTest::keyClicks(txtabout, QStringLiteral("modificato"));
        QVERIFY(txtabout->toPlainText() != attesa);
        info.contratto();
        QCOMPARE(txtabout->toPlainText(), attesa);
    }

    void windowAndControls()
    {
        FrmInfo info;
        QCOMPARE(info.windowFlags(),
                 Qt::Dialog | Qt::CustomizeWindowHint | Qt::MSWindowsFixedSizeDialogHint);
        QVERIFY(info.windowTitle().isEmpty());
        QCOMPARE(info.size(), QSize(487, 245));
        QCOMPARE(info.minimumSize(), info.size());
        QCOMPARE(info.maximumSize(), info.size());
        const QRect schermo = info.screen()->geometry();
        QVERIFY(qAbs((info.x() - schermo.left()) - (schermo.right() - info.geometry().right())) <=
                1);
        QVERIFY(qAbs((info.y() - schermo.top()) - (schermo.bottom() - info.geometry().bottom())) <=
                1);

        auto *frameinfo = Controllo<QGroupBox>(info, "FrameInfo");
        auto *txtabout = Controllo<QPlainTextEdit>(info, "TxtAbout");
        auto *lblinfo = Controllo<QLabel>(info, "LblInfo");
        auto *commandesci = Controllo<QPushButton>(info, "CommandEsci");
        QVERIFY(frameinfo && txtabout && lblinfo && commandesci);

        QCOMPARE(frameinfo->parentWidget(), &info);
        QCOMPARE(frameinfo->geometry(), QRect(8, 0, 473, 201));
        QVERIFY(frameinfo->title().isEmpty());
        QCOMPARE(txtabout->parentWidget(), frameinfo);
        QCOMPARE(txtabout->geometry(), QRect(8, 64, 457, 129));
        QCOMPARE(lblinfo->parentWidget(), frameinfo);
        QCOMPARE(lblinfo->geometry(), QRect(8, 16, 457, 41));
        QCOMPARE(commandesci->parentWidget(), &info);
        QCOMPARE(commandesci->geometry(), QRect(432, 208, 41, 25));

        QCOMPARE(lblinfo->text(), NotaHardware);
        QVERIFY(lblinfo->wordWrap());
        QCOMPARE(commandesci->text(), QStringLiteral("&Esci"));
        QVERIFY(!commandesci->autoDefault() && !commandesci->isDefault());
        QCOMPARE(txtabout->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        QCOMPARE(txtabout->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(txtabout->lineWrapMode(), QPlainTextEdit::WidgetWidth);
        QVERIFY(!txtabout->isReadOnly());
        QVERIFY(txtabout->tabChangesFocus());
    }

    void fonts()
    {
        FrmInfo info;
        for (const char *nome : {"FrameInfo", "LblInfo"}) {
            const QFont font = Controllo<QWidget>(info, nome)->font();
            QCOMPARE(font.family(), QStringLiteral("MS Sans Serif"));
            QCOMPARE(font.pointSizeF(), 8.25);
            QCOMPARE(font.weight(), QFont::Bold);
            QVERIFY(QFontInfo(font).bold()); // whatever family stands in for it
        }
        const QFont predefinito = QApplication::font();
        for (const char *nome : {"TxtAbout", "CommandEsci"}) {
            const QFont font = Controllo<QWidget>(info, nome)->font();
            QCOMPARE(font.family(), predefinito.family());
            QCOMPARE(font.pointSizeF(), predefinito.pointSizeF());
            QCOMPARE(font.weight(), predefinito.weight());
            QVERIFY(!QFontInfo(font).bold());
        }
    }

    void tabOrder()
    {
        FrmInfo info;
        const QStringList controlli = {"FrameInfo", "TxtAbout", "LblInfo", "CommandEsci"};
        QStringList ordine;
        for (QWidget *w = info.nextInFocusChain(); w != &info; w = w->nextInFocusChain())
            if (controlli.contains(w->objectName()))
                ordine << w->objectName();
        QCOMPARE(ordine, controlli);
    }

    // Focus at opening, Tab, Enter and Esc, inside the real modal loop; the click closes it.
    void keysInsideTheModalLoop()
    {
        struct
        {
            bool passiEseguiti = false;
            QString fuocoIniziale;
            QString fuocoDopoTab;
            QString fuocoDopoDueTab;
            bool tabScritto = true;
            QStringList tastiCheChiudono;
            bool chiusaDalClick = false;
        } esito;

        QObject contesto;
        Durante(contesto, [&esito](FrmInfo &finestra) {
            QPointer<FrmInfo> info(&finestra);
            auto *txtabout = Controllo<QPlainTextEdit>(finestra, "TxtAbout");
            auto *commandesci = Controllo<QPushButton>(finestra, "CommandEsci");
            esito.passiEseguiti = true;
            esito.fuocoIniziale = QApplication::focusWidget()->objectName();

            const QList<QPair<QString, Qt::Key>> tasti = {
                {"Esc", Qt::Key_Escape}, {"Return", Qt::Key_Return}, {"Enter", Qt::Key_Enter}};
            for (QWidget *bersaglio :
                 {static_cast<QWidget *>(txtabout), static_cast<QWidget *>(commandesci)}) {
                bersaglio->setFocus();
                for (const auto &[nome, tasto] : tasti) {
                    QTest::keyClick(bersaglio, tasto,
                                    tasto == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
                    if (!Aperta(info)) {
                        esito.tastiCheChiudono << nome + " on " + bersaglio->objectName();
                        return;
                    }
                }
            }

            txtabout->setFocus();
            const QString prima = txtabout->toPlainText();
            QTest::keyClick(txtabout, Qt::Key_Tab);
            esito.fuocoDopoTab = QApplication::focusWidget()->objectName();
            esito.tabScritto = txtabout->toPlainText() != prima;
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            esito.fuocoDopoDueTab = QApplication::focusWidget()->objectName();

            QTest::mouseClick(commandesci, Qt::LeftButton);
            esito.chiusaDalClick = !Aperta(info);
        });
        FrmInfo info;
        info.exec();

        QVERIFY(esito.passiEseguiti);
        QCOMPARE(esito.fuocoIniziale, QStringLiteral("TxtAbout"));
        QCOMPARE(esito.tastiCheChiudono, QStringList());
        QCOMPARE(esito.fuocoDopoTab, QStringLiteral("CommandEsci"));
        QVERIFY(!esito.tabScritto);
        QCOMPARE(esito.fuocoDopoDueTab, QStringLiteral("TxtAbout"));
        QVERIFY(esito.chiusaDalClick);
    }

    void comAfterClosing_data()
    {
        QTest::addColumn<QString>("modo");
        QTest::newRow("click on CommandEsci") << QStringLiteral("click");
        QTest::newRow("Alt+E") << QStringLiteral("alt+e");
        QTest::newRow("close request") << QStringLiteral("close");
    }

    void comAfterClosing()
    {
        QFETCH(QString, modo);
        m_principale->Com = QStringLiteral("frmprincipale");
        QString comDurante;
        bool richiestaFatta = false;
        QObject contesto;
        Durante(contesto, [&](FrmInfo &info) {
            comDurante = m_principale->Com;
            richiestaFatta = true;
            if (modo == QLatin1String("click"))
                QTest::mouseClick(Controllo<QPushButton>(info, "CommandEsci"), Qt::LeftButton);
            else if (modo == QLatin1String("alt+e"))
                QTest::keyClick(&info, Qt::Key_E, Qt::AltModifier);
            else
                info.windowHandle()->close();
        });
        QElapsedTimer tempo;
        tempo.start();
        QVERIFY(ApriDalMenu());

        QVERIFY(richiestaFatta);
        QVERIFY2(tempo.elapsed() < 10000, "the window closed only through the guard");
        QCOMPARE(comDurante, QStringLiteral("info"));
        QCOMPARE(m_principale->Com, QStringLiteral("info"));
        for (QWidget *w : QApplication::topLevelWidgets())
            QVERIFY(!qobject_cast<FrmInfo *>(w));
    }

    void secondOpeningStartsAfresh()
    {
        struct Lettura
        {
            QString testo;
            int scorrimento = -1;
            int cursore = -1;
            int primaRigaVisibile = -1;
        };
        const auto leggi = [](FrmInfo &info) {
            auto *txtabout = Controllo<QPlainTextEdit>(info, "TxtAbout");
            return Lettura{txtabout->toPlainText(), txtabout->verticalScrollBar()->value(),
                           txtabout->textCursor().position(),
                           txtabout->cursorForPosition(QPoint(2, 2)).blockNumber()};
        };

        Lettura primaDopoModifica;
        {
            QObject contesto;
            Durante(contesto, [&](FrmInfo &info) {
                auto *txtabout = Controllo<QPlainTextEdit>(info, "TxtAbout");
                QTest::keyClicks(txtabout, QStringLiteral("testo aggiunto"));
                QTest::keyClick(txtabout, Qt::Key_End, Qt::ControlModifier);
                primaDopoModifica = leggi(info);
                QTest::mouseClick(Controllo<QPushButton>(info, "CommandEsci"), Qt::LeftButton);
            });
            QVERIFY(ApriDalMenu());
        }
        const QString attesa =
            FrmInfo::TestoContratto().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        QVERIFY(primaDopoModifica.testo.startsWith(QStringLiteral("testo aggiunto")));
        QVERIFY(primaDopoModifica.scorrimento > 0);

        Lettura seconda;
        {
            QObject contesto;
            Durante(contesto, [&](FrmInfo &info) {
                seconda = leggi(info);
                QTest::mouseClick(Controllo<QPushButton>(info, "CommandEsci"), Qt::LeftButton);
            });
            QVERIFY(ApriDalMenu());
        }
        QCOMPARE(seconda.testo, attesa);
        QCOMPARE(seconda.scorrimento, 0);
        QCOMPARE(seconda.cursore, 0);
        QCOMPARE(seconda.primaRigaVisibile, 0);
    }
};

LINDAVO_TEST_MAIN(TstFrmInfo)
#include "tst_frminfo.moc"
