// The keys of the page view, pressed where the page has the keyboard, on real pages in the real
// view: back and forward, reload, zoom, find, print, the page's menu, the caret (F7).
#include "harness.h"
#include "testmain.h"
#include "web/browserview.h"
#include "web/findbar.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QWheelEvent>

#include <algorithm>
#include <memory>
#include <QComboBox>
#include <QDialogButtonBox>

namespace {

// Presses keys on one real BrowserView and checks what the page, the find bar, the menu and the
// print dialog do in return. The view and the fixture folder are made once in initTestCase and
// shared by the tests, so history, zoom and focus carry over from one to the next. Each test calls
// Open to load a page of its own and put the focus on it. Key then sends to whatever widget has
// the focus at that moment, so one helper drives both the page and the find bar. The engine
// answers in its own time, so most results are waited for before they are compared.
constexpr int LoadTimeout = 20000;

// Every key the page gets it refuses, so nothing of the view's own may wait for the page.
QString Page(const QString &body)
{
    // The listener sits on the window in the capture phase, ahead of any handler further down in
    // the page. The title keeps the last key that arrived: pressing A leaves "tasto a", which zoom
    // and find read back.
    return QStringLiteral("<!DOCTYPE html><html><body>%1<script>addEventListener('keydown', e => "
                          "{ e.preventDefault(); document.title = 'tasto ' + e.key }, true)"
                          "</script></body></html>")
        .arg(body);
}

} // namespace

class TstViewKeys : public QObject
{
    Q_OBJECT

    std::unique_ptr<Harness::Fixture> m_dir;
    std::unique_ptr<QWidget> m_window; // the view in a window, as the program has it
    std::unique_ptr<BrowserView> m_view;

    // Valid only between initTestCase and cleanupTestCase, as m_view is dereferenced unchecked.
    BrowserView &View() { return *m_view; }
    // The widget inside the view that takes mouse and keyboard for the page. It is asked for on
    // each call, so no pointer to an earlier one is kept.
    QWidget *Input() { return m_view->focusProxy(); }

    // With takesKeys false the body is written as it stands, without the listener that refuses
    // keys. A failed QVERIFY returns from this helper only; the calling test runs on with the
    // failure recorded.
    void Open(const QString &name, const QString &body, bool takesKeys = true)
    {
        const QString html = takesKeys ? Page(body) : body;
        QVERIFY(Harness::LoadSync(m_view.get(), m_dir->Write(name, html.toUtf8()), LoadTimeout));
        Input()->setFocus();
    }

    // The target is looked up on each press: after Ctrl+F the same call types into the find bar,
    // after Esc into the page again.
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), modifiers);
    }

    QString Text() { return Harness::PageText(m_view.get()); }

    FindBar *Bar() { return m_window->findChild<FindBar *>(); }
    QString Count()
    {
        auto *count = m_window->findChild<QLabel *>(QStringLiteral("lblconteggio"));
        return count ? count->text() : QStringLiteral("no count");
    }

    // Visibility decides, not existence: menuKey runs twice on the same view, and a closed menu of
    // that name may still be among its children.
    QMenu *ShownMenu()
    {
        for (QMenu *menu : m_view->findChildren<QMenu *>(QStringLiteral("menupagina")))
            if (menu->isVisible())
                return menu;
        return nullptr;
    }

private slots:
    void initTestCase()
    {
        m_dir = std::make_unique<Harness::Fixture>();
        m_window = std::make_unique<QWidget>();
        m_window->resize(800, 560);
        m_view = std::make_unique<BrowserView>(m_window.get());
        m_view->setGeometry(8, 0, 777, 537);
        m_window->show();
        QVERIFY(Harness::WaitExposed(m_window.get()));
    }

    void backForwardAndReload_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("F5") << int(Qt::Key_F5) << 0;
        QTest::newRow("Ctrl+R") << int(Qt::Key_R) << int(Qt::ControlModifier);
    }

    void backForwardAndReload()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        m_dir->Write(QStringLiteral("seconda.htm"), Page(QStringLiteral("seconda")).toUtf8());
        Open(QStringLiteral("prima.htm"),
             QStringLiteral("<a href=seconda.htm style='position:fixed;inset:0'>prima</a>"));
        // Made after Open has finished, so the load of prima.htm is not among those it records.
        QSignalSpy loads(&View(), &QWebEngineView::loadFinished);
        QTest::mouseClick(Input(), Qt::LeftButton, Qt::NoModifier, Input()->rect().center());
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Text(), QStringLiteral("seconda"));
        Key(Qt::Key_Left, Qt::AltModifier);
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Text(), QStringLiteral("prima"));
        Key(Qt::Key_Right, Qt::AltModifier);
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Text(), QStringLiteral("seconda"));

        // The mark lives only in the loaded document. A true reload builds the document again from
        // the file, so the mark is gone and the expression below falls back to "nuovo"; the page's
        // text alone would look the same either way.
        QVERIFY(
            Harness::RunScript(View().page(), "document.body.dataset.segno = 'vecchio'").isValid());
        Key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Harness::Answer(&View(), "document.body.dataset.segno || 'nuovo'", "nuovo"),
                 QStringLiteral("nuovo"));
    }

    // Ctrl and +, = or - zoom by the step of Ctrl and the wheel; Ctrl and 0 goes back to 100%.
    void zoom()
    {
        Open(QStringLiteral("zoom.htm"), QStringLiteral("ingrandimento"));
        // One notch of the wheel upwards, as an angle delta of 120 with no pixel delta.
        QWheelEvent wheel(QPointF(50, 50), Input()->mapToGlobal(QPointF(50, 50)), QPoint(),
                          QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase,
                          false);
        QApplication::sendEvent(Input(), &wheel);
        QVERIFY(Harness::WaitFor([&] { return View().zoomFactor() != 1.0; }));
        // The step is measured, not written down, so the keys are held to whatever the wheel does:
        // a factor of 1.1 would give a step of 0.1.
        const qreal step = View().zoomFactor() - 1.0;
        QVERIFY(step > 0);
        Key(Qt::Key_0, Qt::ControlModifier);
        // Read straight after the key, without waiting: the view has to zoom while it handles the
        // key press.
        QCOMPARE(View().zoomFactor(), 1.0);
        // The factors add up from row to row, so the order matters: three steps up reach 1 + 3 *
        // step, minus takes one off, the keypad's plus puts it back, 0 returns to 1, and the last
        // minus goes below 100%.
        const QList<std::tuple<int, Qt::KeyboardModifiers, qreal>> keys = {
            {Qt::Key_Plus, Qt::ControlModifier, 1.0 + step},
            {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, 1.0 + 2 * step},
            {Qt::Key_Equal, Qt::ControlModifier, 1.0 + 3 * step},
            {Qt::Key_Minus, Qt::ControlModifier, 1.0 + 2 * step},
            {Qt::Key_Plus, Qt::ControlModifier | Qt::KeypadModifier, 1.0 + 3 * step},
            {Qt::Key_0, Qt::ControlModifier, 1.0},
            {Qt::Key_Minus, Qt::ControlModifier, 1.0 - step},
        };
        for (const auto &[key, modifiers, factor] : keys) {
            Key(key, modifiers);
            QVERIFY2(qAbs(View().zoomFactor() - factor) < 1e-6,
                     qPrintable(QString::number(View().zoomFactor())));
        }
        // The view is shared: at another zoom the link in menuKey would no longer lie at 300,250
        // in the view's own pixels.
        Key(Qt::Key_0, Qt::ControlModifier);
        // The page got the Ctrl key alone, never the key pressed with it.
        const QString last = Harness::RunScript(View().page(), "document.title").toString();
        // QTest presses the modifier as a key of its own first, hence "tasto Control". The page
        // sets no title itself, so an empty one means that no key arrived.
        QVERIFY2(last.isEmpty() || last == QLatin1String("tasto Control"), qPrintable(last));
    }

    // Ctrl+F: "Trova:", the text, the count; Enter and Shift+Enter, the buttons; Esc closes the
    // bar and gives the keyboard back to the page.
    void find()
    {
        Open(QStringLiteral("trova.htm"), QStringLiteral("<p>uno due uno tre uno</p>"));
        Key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(Bar() && Bar()->isVisible());
        auto *text = Bar()->findChild<QLineEdit *>(QStringLiteral("txttrova"));
        QCOMPARE(QApplication::focusWidget(), text);
        QCOMPARE(Bar()->findChild<QLabel *>(QStringLiteral("lbltrova"))->text(),
                 QStringLiteral("Trova:"));
        QCOMPARE(Bar()->findChild<QLabel *>(QStringLiteral("lbltrova"))->buddy(), text);
        QTest::keyClicks(text, QStringLiteral("uno"));
        QCOMPARE(Harness::WaitFor([&] { return Count() == "1 di 3"; }) ? Count() : Count(),
                 QStringLiteral("1 di 3"));
        // Beside the view, over its top right corner, where a screen reader finds it; the count
        // told on the field that has the keyboard.
        QCOMPARE(Bar()->parentWidget(), m_window.get());
        QCOMPARE(Bar()->geometry().topRight(), View().geometry().topRight());
        QCOMPARE(text->accessibleName(), QStringLiteral("Trova"));
        QCOMPARE(text->accessibleDescription(), QStringLiteral("1 di 3"));
        const QList<std::pair<std::function<void()>, QString>> steps = {
            {[&] { Key(Qt::Key_Return); }, "2 di 3"},
            {[&] { Key(Qt::Key_Enter, Qt::KeypadModifier); }, "3 di 3"},
            {[&] { Key(Qt::Key_Return); }, "1 di 3"},
            {[&] { Key(Qt::Key_Return, Qt::ShiftModifier); }, "3 di 3"},
            {[&] { Bar()->findChild<QPushButton *>("cmdprecedente")->click(); }, "2 di 3"},
            {[&] { Bar()->findChild<QPushButton *>("cmdsuccessivo")->click(); }, "3 di 3"},
            {[&] { QTest::keyClicks(text, QStringLiteral("x")); }, "Nessun risultato"},
        };
        for (const auto &[step, count] : steps) {
            step();
            QVERIFY2(Harness::WaitFor([&] { return Count() == count; }),
                     qPrintable(count + " / " + Count()));
        }
        Key(Qt::Key_F, Qt::ControlModifier); // again: back to the text, all of it selected
        QCOMPARE(text->selectedText(), QStringLiteral("unox"));
        Key(Qt::Key_Escape);
        QVERIFY(!Bar()->isVisible());
        QCOMPARE(QApplication::focusWidget(), Input());
        Key(Qt::Key_A);
        QCOMPARE(Harness::Answer(&View(), "document.title", "tasto a"), QStringLiteral("tasto a"));
    }

    // The Menu key and Shift+F10 open the page's menu at the element that has the focus.
    void menuKey_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << 0;
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }

    void menuKey()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        // The page's menu opens from the key as the engine handles it: a page that takes the key
        // keeps its menu closed, as it may for a right click.
        Open(QStringLiteral("menu.htm"),
             QStringLiteral("<a id=l href=menu.htm style='position:absolute;left:300px;"
                            "top:250px'>qui</a>"),
             false);
        QVERIFY(Harness::RunScript(View().page(), "document.getElementById('l').focus(); true")
                    .toBool());
        Key(key, Qt::KeyboardModifiers(modifiers));
        QVERIFY(Harness::WaitFor([&] { return ShownMenu() != nullptr; }, LoadTimeout));
        const QPoint at = View().mapFromGlobal(ShownMenu()->pos());
        // Opened on its first item that can be chosen, which a screen reader reads with the menu.
        const QList<QAction *> items = ShownMenu()->actions();
        const auto first = std::find_if(items.begin(), items.end(), [](const QAction *item) {
            return item->isEnabled() && !item->isSeparator();
        });
        QVERIFY(first != items.end());
        QCOMPARE(ShownMenu()->activeAction(), *first);
        ShownMenu()->close();
        QVERIFY2(QRect(290, 240, 60, 40).contains(at),
                 qPrintable(QStringLiteral("%1,%2").arg(at.x()).arg(at.y())));
    }

    // Ctrl+P: Qt's print dialog in Italian, the file named after the page's title, which names
    // no other folder; printed to a PDF file, the file holds the page's text.
    void print()
    {
        Open(QStringLiteral("stampa.htm"),
             QStringLiteral("<title>../../su/.fuori</title><h1>da stampare</h1>"));
        const QString pdf = m_dir->File(QStringLiteral("stampa.pdf"));
        QString title, printer, docName;
        Harness::ModalStep step(QStringLiteral("dlgstampa"), [&](QDialog *dialog) {
            title = dialog->windowTitle();
            printer = dialog->findChild<QComboBox *>(QStringLiteral("printers"))->currentText();
            docName = static_cast<QPrintDialog *>(dialog)->printer()->docName();
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
            name->clear();
            QTest::keyClicks(name, pdf);
            dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
        });
        QSignalSpy printed(&View(), &QWebEngineView::pdfPrintingFinished);
        Key(Qt::Key_P, Qt::ControlModifier);
        QVERIFY(step.Ran());
        QCOMPARE(title, QStringLiteral("Stampa"));
        QCOMPARE(printer, QStringLiteral("Stampa su file (PDF)"));
        QCOMPARE(docName, QStringLiteral("su_.fuori"));
        QVERIFY(Harness::WaitForSignals(printed, 1, LoadTimeout));
        QCOMPARE(printed.first().at(1).toBool(), true);
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY2(text.waitForFinished(30000), "pdftotext (poppler-utils) did not run");
        QVERIFY2(text.readAllStandardOutput().contains("da stampare"),
                 qPrintable(text.readAllStandardError()));
    }

    // What the caret reader told last, waited for: it is cleared before each key, as two keys
    // in a row may tell the same.
    QString Told(const QString &expected)
    {
        Harness::WaitFor([&] { return Input()->accessibleDescription() == expected; });
        return Input()->accessibleDescription();
    }

    // Where the page's selection ends: the id of the element and the offset in its text.
    QString Caret()
    {
        return Harness::RunScript(View().page(),
                                  "(s => s.focusNode.parentElement.id + ':' + s.focusOffset)"
                                  "(getSelection())")
            .toString();
    }

    // F7 switches the caret, which the arrow keys move and whose line, word or letter is told,
    // on a page that takes every key it gets: it gets neither F7 nor the caret's keys.
    void caretKeys()
    {
        Open(QStringLiteral("cursore.htm"),
             QStringLiteral("<p id=a>prima riga</p><p id=b>seconda riga di testo</p>"));
        Key(Qt::Key_F7);
        QCOMPARE(Told("Lettura con il cursore attiva"),
                 QStringLiteral("Lettura con il cursore attiva"));
        QCOMPARE(Caret(), QStringLiteral("a:0"));
        const QList<std::tuple<int, Qt::KeyboardModifiers, QString, QString>> steps = {
            {Qt::Key_Down, Qt::NoModifier, "seconda riga di testo", "b:0"},
            {Qt::Key_Right, Qt::NoModifier, "e", "b:1"},
            {Qt::Key_Right, Qt::ControlModifier, "riga", "b:7"},
            {Qt::Key_Right, Qt::NoModifier, "r", "b:8"},
            {Qt::Key_Left, Qt::ControlModifier, "seconda", "b:0"},
            {Qt::Key_End, Qt::NoModifier, "seconda riga di testo", "b:21"},
            {Qt::Key_Home, Qt::NoModifier, "seconda riga di testo", "b:0"},
            {Qt::Key_Up, Qt::NoModifier, "prima riga", "a:0"},
            {Qt::Key_End, Qt::ControlModifier, "seconda riga di testo", "b:21"},
            {Qt::Key_Home, Qt::ControlModifier, "prima riga", "a:0"},
            {Qt::Key_End, Qt::ShiftModifier, "prima riga", "a:10"},
        };
        for (const auto &[key, modifiers, told, caret] : steps) {
            Input()->setAccessibleDescription(QString());
            Key(key, modifiers);
            QCOMPARE(Told(told), told);
            QCOMPARE(Caret(), caret);
        }
        QCOMPARE(Harness::RunScript(View().page(), "getSelection().toString()").toString(),
                 QStringLiteral("prima riga"));
        auto *mark = View().findChild<QWidget *>(QStringLiteral("cursorepagina"));
        QVERIFY(mark && mark->isVisible());
        Key(Qt::Key_F7);
        QCOMPARE(Told("Lettura con il cursore disattivata"),
                 QStringLiteral("Lettura con il cursore disattivata"));
        QVERIFY(!mark->isVisible());
        Key(Qt::Key_Down);
        QCOMPARE(Harness::Answer(&View(), "document.title", "tasto ArrowDown"),
                 QStringLiteral("tasto ArrowDown"));
        QCOMPARE(Caret(), QStringLiteral("a:10"));
    }

    // A link the caret reaches takes the focus, and Enter follows it; without the caret, Down
    // scrolls the page. A page's field keeps its own arrow keys.
    void caretOnLinks()
    {
        m_dir->Write(QStringLiteral("seguito.htm"), QByteArrayLiteral("seguito"));
        Open(QStringLiteral("collegamenti.htm"),
             QStringLiteral("<p id=a>testo</p><p id=p><a id=l href=seguito.htm>collegamento</a>"
                            "</p><select id=s><option>uno<option>due</select>"
                            "<div style='height:3000px'></div>"),
             false);
        Key(Qt::Key_F7);
        Key(Qt::Key_Down);
        QCOMPARE(Told("collegamento"), QStringLiteral("collegamento"));
        QCOMPARE(Harness::Answer(&View(), "document.activeElement.id", "l"), QStringLiteral("l"));
        Key(Qt::Key_F7);
        Key(Qt::Key_Down);
        QVERIFY(Harness::WaitForAnswer(View().page(), "scrollY", [](const QVariant &y) {
                    return y.toInt() > 0;
                }).toInt() > 0);
        QCOMPARE(Caret(), QStringLiteral("l:0"));
        Key(Qt::Key_F7);
        QVERIFY(Harness::RunScript(View().page(), "document.getElementById('s').focus(); true")
                    .toBool());
        Key(Qt::Key_Down);
        QCOMPARE(Harness::Answer(&View(), "document.getElementById('s').value", "due"),
                 QStringLiteral("due"));
        QVERIFY(Harness::RunScript(View().page(), "document.getElementById('l').focus(); true")
                    .toBool());
        QSignalSpy loads(&View(), &QWebEngineView::loadFinished);
        Key(Qt::Key_Return);
        QVERIFY(Harness::WaitForLoad(loads, LoadTimeout));
        QCOMPARE(Text(), QStringLiteral("seguito"));
        Key(Qt::Key_F7);
    }

    // Down and Up go by the lines as they show, where the engine's own line step sticks at a
    // picture, skips a line broken at a hyphen and goes across a table's row.
    void caretByLinesAsShown()
    {
        Open(QStringLiteral("righe.htm"),
             QStringLiteral("<p><a href=x><img width=40 height=20 alt=logo></a></p>"
                            "<p style='width:3em'>aa multi-line cc</p><table><tr>"
                            "<td>uno</td><td>due</td></tr><tr><td>tre</td></tr></table>"),
             false);
        Key(Qt::Key_F7);
        const QList<std::pair<int, QString>> steps = {
            {Qt::Key_Down, "aa"}, {Qt::Key_Down, "multi-"}, {Qt::Key_Down, "line"},
            {Qt::Key_Down, "cc"}, {Qt::Key_Down, "uno"},    {Qt::Key_Down, "tre"},
            {Qt::Key_Up, "uno"},  {Qt::Key_Up, "cc"},       {Qt::Key_Up, "line"},
        };
        for (const auto &[key, told] : steps) {
            Input()->setAccessibleDescription(QString());
            Key(key);
            QCOMPARE(Told(told), told);
        }
        Key(Qt::Key_F7);
    }

    // The caret stays in sight: Page Down moves it a screenful on, Ctrl+End to the page's end,
    // and the page scrolls with it.
    void caretInSight()
    {
        QString body;
        for (int i = 0; i < 80; ++i)
            body += QStringLiteral("<p id=p%1>riga %1</p>").arg(i);
        Open(QStringLiteral("lungo.htm"), body, false);
        Key(Qt::Key_F7);
        const QString inSight = QStringLiteral(
            "(r => scrollY > 0 && r.top >= 0 && r.bottom <= innerHeight)(getSelection()"
            ".getRangeAt(0).getClientRects()[0])");
        const QList<std::pair<int, Qt::KeyboardModifiers>> keys = {
            {Qt::Key_PageDown, Qt::NoModifier}, {Qt::Key_End, Qt::ControlModifier}};
        for (const auto &[key, modifiers] : keys) {
            const QString before = Caret();
            Input()->setAccessibleDescription(QString());
            Key(key, modifiers);
            QVERIFY(Harness::WaitFor([&] { return !Input()->accessibleDescription().isEmpty(); }));
            QVERIFY2(Caret() != before, qPrintable(before));
            QVERIFY(Harness::RunScript(View().page(), inSight).toBool());
        }
        QCOMPARE(Caret(), QStringLiteral("p79:7"));
        Key(Qt::Key_F7);
    }

    // The view goes before m_dir, so the folder outlasts the pages loaded from it.
    void cleanupTestCase() { m_view.reset(); }
};

LINDAVO_TEST_MAIN(TstViewKeys)
#include "tst_viewkeys.moc"
