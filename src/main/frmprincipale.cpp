#include "main/frmprincipale.h"

#include "common/twips.h"
#include "common/warnings.h"
#include "filedialog/frmfiles.h"
#include "info/frminfo.h"
#include "main/modbas.h"
#include "toolkit/platform.h"
#include "web/browserview.h"

#include <QEvent>
#include <QMenuBar>
#include <QOpenGLContext>
#include <QOpenGLWidget>
#include <QWindow>

namespace {
constexpr QSize NominalArea = Twips::Size(11880, 8160);
constexpr QRect WB1Place = Twips::Rect(120, 0, 11655, 8055);
} // namespace

FrmPrincipale::FrmPrincipale(QWidget *parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FrmPrincipale"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setWindowTitle(QString());
    // For a screen reader only: the caption stays empty.
    setAccessibleName(QStringLiteral("Lindavo"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/lindavo.png")));
    CreateMenu();
    CreateView();
    resize(NominalArea.width(), NominalArea.height() + menuBar()->sizeHint().height());
    Load();
}

void FrmPrincipale::CreateMenu()
{
    QMenu *mnufiles = menuBar()->addMenu(QStringLiteral("&Files"));
    mnufiles->menuAction()->setObjectName(QStringLiteral("mnufiles"));
    mnufiles->setObjectName(QStringLiteral("mnufiles"));
    mnufiles->addAction(QStringLiteral("&Apri"), this, &FrmPrincipale::mnuapri_Click)
        ->setObjectName(QStringLiteral("mnuapri"));
    mnufiles->addSeparator()->setObjectName(QStringLiteral("mnudiv1"));
    mnufiles->addAction(QStringLiteral("&Info"), this, &FrmPrincipale::mnuinfo_Click)
        ->setObjectName(QStringLiteral("mnuinfo"));
    mnufiles->addSeparator()->setObjectName(QStringLiteral("mnudiv2"));
    mnufiles->addAction(QStringLiteral("&Esci"), this, &FrmPrincipale::MnuEsci_Click)
        ->setObjectName(QStringLiteral("MnuEsci"));
}

// The view keeps its place and size whatever the window's size: no layout manages it, except that
// it never reaches past the window (see FitView). It stays hidden until the window has been
// painted: its first show makes its page, and so starts the engine, which takes longer than the
// whole window.
void FrmPrincipale::CreateView()
{
    auto *area = new QWidget(this);
    area->setObjectName(QStringLiteral("areaclient"));
    setCentralWidget(area);
    // Hidden while it has no parent, it gets no hide event: the view's would make its page.
    m_wb1 = new BrowserView;
    m_wb1->hide();
    m_wb1->setParent(area);
    m_wb1->setObjectName(QStringLiteral("WB1"));
    m_wb1->setAccessibleName(QStringLiteral("Pagina"));
    m_wb1->setGeometry(WB1Place);
    area->installEventFilter(this);
    // The view draws through OpenGL where the platform has it; a window first made without an
    // OpenGL surface is replaced by Qt once the view appears in it. A hidden OpenGL widget makes
    // the first one right.
    if (OffersOpenGL())
        (new QOpenGLWidget(area))->hide();
}

// Where the space under the menu is smaller than the view's place (a small screen, a large font,
// a scale factor), the view takes the space there is, so that its scroll bars, and with them the
// whole page, stay within reach.
void FrmPrincipale::FitView()
{
    const QSize room = centralWidget()->size() - QSize(WB1Place.left(), WB1Place.top());
    m_wb1->resize(WB1Place.size().boundedTo(room));
}

bool FrmPrincipale::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == centralWidget() && event->type() == QEvent::Resize)
        FitView();
    return QMainWindow::eventFilter(watched, event);
}

// The context that Qt makes at start for the web engine to share: valid only where the
// platform draws with OpenGL (never on the offscreen one).
bool FrmPrincipale::OffersOpenGL()
{
    const QOpenGLContext *shared = QOpenGLContext::globalShareContext();
    return shared && shared->isValid();
}

// Once, after the first paint or at the first page if that comes sooner: the view's first show
// makes its page, which starts the engine.
void FrmPrincipale::StartView()
{
    if (m_viewStarted)
        return;
    m_viewStarted = true;
    m_wb1->show();
    m_wb1->setFocus();
}

void FrmPrincipale::Load()
{
    move(x(), 0);
    move(0, y());
}

// Qt makes the native window anew once the web view asks for an OpenGL surface, and the new
// one starts with neither the window state, nor the task bar state, nor the keyboard focus:
// hand it all again. The task bar state and the focus are also asked for on every show, since
// a hidden window loses them.
bool FrmPrincipale::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WinIdChange && internalWinId()) {
        windowHandle()->setWindowStates(windowState());
        Platform::KeepOutOfTaskbar(this);
        Platform::TakeFocus(this);
    } else if (event->type() == QEvent::Show) {
        Platform::KeepOutOfTaskbar(this);
        Platform::TakeFocus(this);
    } else if (event->type() == QEvent::Paint && !m_viewStarted) {
        // Queued: it runs once this paint has been drawn and flushed.
        QMetaObject::invokeMethod(this, &FrmPrincipale::StartView, Qt::QueuedConnection);
    }
    return handled;
}

void FrmPrincipale::mnuapri_Click()
{
    Com = QStringLiteral("html");
    frmfiles dialog(NomeFile, Com);
    dialog.descrizione_file(1);
    dialog.exec();
    Platform::TakeFocus(this);
    AvviaNavigazione();
}

void FrmPrincipale::AvviaNavigazione()
{
    StartView();
    if (ModBas::FileEsiste(NomeFile))
        m_wb1->Navigate(NomeFile);
    else
        Warnings::Show(Warnings::FileNotFound(), this);
}

void FrmPrincipale::mnuinfo_Click()
{
    Com = QStringLiteral("info");
    FrmInfo info;
    info.exec();
    Platform::TakeFocus(this);
}

void FrmPrincipale::MnuEsci_Click()
{
    close();
}
