#include "main/frmprincipale.h"
#include "testmain.h"
#include "toolkit/browserview.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QWebEngineView>

class TstFrmPrincipale : public QObject
{
    Q_OBJECT

private slots:
    void navigatesToAFile()
    {
        QTemporaryDir dir;
        const QString name = dir.filePath(QStringLiteral("a #b.htm"));
        QFile file(name);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("<html><body>ciao</body></html>");
        file.close();

        FrmPrincipale w;
        w.show();
        QSignalSpy loaded(w.WB1(), &QWebEngineView::loadFinished);
        w.WB1()->Navigate(name);
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, 20000);
        QVERIFY(loaded.at(0).at(0).toBool());
    }
};

LINDAVO_TEST_MAIN(TstFrmPrincipale)
#include "tst_frmprincipale.moc"
