// The dialogs on the screen the test runs on (an offscreen screen of a given size and scale): on
// one too small for them they stand inside it, smaller, and every control that Tab reaches comes
// into sight; on one that holds them they keep their size.
#include "common/twips.h"
#include "filedialog/frmfiles.h"
#include "harness.h"
#include "info/frminfo.h"
#include "testmain.h"

#include <QDialog>
#include <QScreen>
#include <QScrollArea>

#include <memory>

class TstSmallScreen : public QObject
{
    Q_OBJECT

    QString m_nomeFile;
    QString m_com = QStringLiteral("html");

    std::unique_ptr<QDialog> Make(const QString &name)
    {
        if (name == QLatin1String("frmfiles"))
            return std::make_unique<frmfiles>(m_nomeFile, m_com);
        return std::make_unique<FrmInfo>();
    }

private slots:
    void dialogs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QSize>("design");
        QTest::newRow("frmfiles") << QStringLiteral("frmfiles") << Twips::Size(6015, 5535);
        QTest::newRow("FrmInfo") << QStringLiteral("FrmInfo") << Twips::Size(7305, 3675);
    }

    void dialogs()
    {
        QFETCH(QString, name);
        QFETCH(QSize, design);
        const std::unique_ptr<QDialog> dialog = Make(name);
        dialog->show();
        QVERIFY(Harness::WaitExposed(dialog.get()));
        const QRect screen = dialog->screen()->availableGeometry();
        if (screen.width() >= design.width() + 2 && screen.height() >= design.height() + 2) {
            QCOMPARE(dialog->size(), design);
            QVERIFY(!dialog->findChild<QScrollArea *>());
            return;
        }
        QVERIFY2(screen.contains(dialog->frameGeometry()),
                 qPrintable(QStringLiteral("%1x%2 at %3,%4")
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())));
        // Once round the tab order: each control, the last ones below or right of the screen's
        // edge included, stands in sight when it has the keyboard.
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        int controls = 0;
        do {
            QWidget *control = QApplication::focusWidget();
            const QRect place(control->mapTo(dialog.get(), QPoint()), control->size());
            QVERIFY2(dialog->rect().intersects(place) && dialog->rect().contains(place.center()),
                     qPrintable(control->objectName()));
            ++controls;
            QTest::keyClick(control, Qt::Key_Tab);
        } while (QApplication::focusWidget() != first && controls < 20);
        QCOMPARE(QApplication::focusWidget(), first);
        QVERIFY(controls > 1);
    }
};

LINDAVO_TEST_MAIN(TstSmallScreen)
#include "tst_smallscreen.moc"
