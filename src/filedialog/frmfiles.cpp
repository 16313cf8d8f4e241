#include "filedialog/frmfiles.h"

#include "common/dialogframe.h"
#include "common/focusframe.h"
#include "common/fonts.h"
#include "common/twips.h"
#include "common/warnings.h"
#include "toolkit/dirlist.h"
#include "toolkit/diskname.h"
#include "toolkit/drivelist.h"
#include "toolkit/filelist.h"
#include "toolkit/folderscan.h"
#include "toolkit/toolkiterror.h"

#include <QComboBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Twips::Rect;

frmfiles::frmfiles(QString &nomeFile, QString &com, QWidget *parent)
    : QDialog(parent, ThinBorderNoTitle), NomeFile(nomeFile), Com(com)
{
    setObjectName(QStringLiteral("frmfiles"));
    setWindowTitle(QString());
    setWindowIcon(QIcon(QStringLiteral(":/icons/frmfiles.png")));
    setFixedSize(Twips::Size(6015, 5535));
    setBackgroundRole(QPalette::Midlight);
    setAutoFillBackground(true);
    // The lists read the disk while the event loop runs, before the window has a native one:
    // nothing the window system says of a window being placed can come in between.
    CreateControls();
    SetAppearance();
    SetUpTabOrder();
    SetUpHints();
    SetAccessibility();
    ConnectEvents();
    PlaceDialog(this);
    Load();
}

QLabel *frmfiles::CreateLabel(const char *name, const QString &text, const QRect &place)
{
    auto *label = new QLabel(text, this);
    label->setObjectName(QLatin1String(name));
    label->setTextFormat(Qt::PlainText); // a folder's name is never read as markup
    label->setGeometry(place);
    return label;
}

// Created in tab order. The three lists start from one read of the drives and of the
// current folder, so they agree from the start.
void frmfiles::CreateControls()
{
    const FolderScan::Start start = FolderScan::ReadStart();
    lblnomefile =
        CreateLabel("lblnomefile", QStringLiteral("Nome Files :"), Rect(720, 120, 1575, 255));
    filfile = new FileList(start, this);
    filfile->setObjectName(QStringLiteral("filfile"));
    filfile->setGeometry(Rect(120, 720, 2775, 3015));
    txtnomefile = new QLineEdit(this);
    txtnomefile->setObjectName(QStringLiteral("txtnomefile"));
    txtnomefile->setGeometry(Rect(120, 360, 2775, 285));
    lbltipofile =
        CreateLabel("lbltipofile", QStringLiteral("Tipo file :"), Rect(720, 3840, 1455, 255));
    cbotipofile = new QComboBox(this);
    cbotipofile->setObjectName(QStringLiteral("cbotipofile"));
    cbotipofile->setGeometry(Rect(120, 4080, 2775, 315));
    cbotipofile->setEditable(true);
    cbotipofile->setInsertPolicy(QComboBox::NoInsert);
    // Only a pick from the list selects an entry: no completion, and no entry chosen when
    // editing ends on a text that matches one.
    cbotipofile->setCompleter(nullptr);
    disconnect(cbotipofile->lineEdit(), &QLineEdit::editingFinished, cbotipofile, nullptr);
    cmdannulla = new QPushButton(QStringLiteral("&Annulla"), this);
    cmdannulla->setObjectName(QStringLiteral("cmdannulla"));
    cmdannulla->setGeometry(Rect(720, 4560, 1575, 495));
    lbldirectory =
        CreateLabel("lbldirectory", QStringLiteral("Directory :"), Rect(3840, 120, 1215, 255));
    cmdok = new QPushButton(QStringLiteral("&OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(Rect(3600, 4560, 1575, 495));
    cmdok->setDefault(true);
    dirdirectory = new DirList(start, this);
    dirdirectory->setObjectName(QStringLiteral("dirdirectory"));
    dirdirectory->setGeometry(Rect(3000, 720, 2895, 3015));
    lblunita = CreateLabel("lblunita", QStringLiteral("Unità :"), Rect(3840, 3840, 1215, 255));
    drvunita = new DriveList(start, this);
    drvunita->setObjectName(QStringLiteral("drvunita"));
    drvunita->setGeometry(Rect(3000, 4080, 2895, 315));
    lblnomedir = CreateLabel("lblnomedir", QString(), Rect(3000, 360, 2895, 285));
    lblinforma = CreateLabel("lblinforma", QString(), Rect(120, 5160, 5775, 255));
}

void frmfiles::SetAppearance()
{
    const QList<QWidget *> bold = {lblnomefile,  lbltipofile, cmdannulla,
                                   lbldirectory, cmdok,       lblunita};
    for (QWidget *control : bold)
        control->setFont(BoldFont());
    for (QLabel *box : {lblnomedir, lblinforma}) {
        box->setFrameShape(QFrame::Box);
        box->setFrameShadow(QFrame::Plain);
    }
    const QList<QWidget *> hands = {filfile, txtnomefile,  cbotipofile, cmdannulla,
                                    cmdok,   dirdirectory, drvunita};
    for (QWidget *control : hands)
        control->setCursor(Qt::PointingHandCursor);
    cbotipofile->lineEdit()->setCursor(Qt::PointingHandCursor); // its text field sets its own
}

void frmfiles::SetUpTabOrder()
{
    const QList<QWidget *> order = {filfile, txtnomefile,  cbotipofile, cmdannulla,
                                    cmdok,   dirdirectory, drvunita};
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    filfile->setFocus();
}

void frmfiles::SetUpHints()
{
    const QList<std::pair<QWidget *, QString>> table = {
        {cmdannulla, QStringLiteral("Chiudi o Esci dalla Finestra")},
        {cmdok, QStringLiteral("Conferma la Scelta")},
        {dirdirectory, QStringLiteral("Elenco delle Directory")},
        {dirdirectory->viewport(), QStringLiteral("Elenco delle Directory")},
        {filfile, QStringLiteral("Elenco dei Files della Directory attiva")},
        {filfile->viewport(), QStringLiteral("Elenco dei Files della Directory attiva")},
        {lblnomedir, QStringLiteral("Nome della Directory")},
        {txtnomefile, QStringLiteral("Nome del File Selezionato")},
        {lblunita, QString()},
        {lbldirectory, QString()},
        {lbltipofile, QString()},
        {lblnomefile, QString()},
    };
    setMouseTracking(true);
    m_hints.insert(this, QString());
    for (const auto &[surface, text] : table) {
        surface->setMouseTracking(true);
        surface->installEventFilter(this);
        m_hints.insert(surface, text);
    }
}

// What a screen reader says: each caption names the control under it, the hint line's texts
// describe the controls, and the two lists show where the keyboard is.
void frmfiles::SetAccessibility()
{
    setAccessibleName(QStringLiteral("Apri file"));
    const QList<std::pair<QLabel *, QWidget *>> captions = {{lblnomefile, txtnomefile},
                                                            {lbltipofile, cbotipofile},
                                                            {lbldirectory, dirdirectory},
                                                            {lblunita, drvunita}};
    for (const auto &[caption, control] : captions) {
        caption->setBuddy(control);
        control->setAccessibleName(caption->text().remove(QStringLiteral(" :")));
    }
    filfile->setAccessibleName(QStringLiteral("Files"));
    cbotipofile->lineEdit()->setAccessibleName(cbotipofile->accessibleName());
    const QList<QWidget *> hinted = {cmdannulla, cmdok, filfile, lblnomedir, txtnomefile};
    for (QWidget *control : hinted)
        control->setAccessibleDescription(m_hints.value(control));
    cbotipofile->setAccessibleDescription(QStringLiteral("Tipi dei Files da elencare"));
    drvunita->setAccessibleDescription(QStringLiteral("Elenco delle Unità"));
    FocusFrame::Add(filfile);
    FocusFrame::Add(dirdirectory);
}

void frmfiles::ConnectEvents()
{
    connect(drvunita, &DriveList::Change, this, &frmfiles::drvunita_Change);
    connect(dirdirectory, &DirList::Change, this, &frmfiles::dirdirectory_Change);
    connect(filfile, &FileList::Click, this, &frmfiles::filfile_Click);
    connect(filfile, &FileList::DblClick, this, &frmfiles::filfile_DblClick);
    connect(cbotipofile, &QComboBox::activated, this, &frmfiles::cbotipofile_Click);
    connect(cmdok, &QPushButton::clicked, this, &frmfiles::cmdok_Click);
    connect(cmdannulla, &QPushButton::clicked, this, &frmfiles::cmdannulla_Click);
}

bool frmfiles::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseMove && m_hints.contains(watched))
        MouseMove(watched);
    return QDialog::eventFilter(watched, event);
}

// Esc presses the cancel button, so that its Click runs, rather than only rejecting.
void frmfiles::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        cmdannulla->click();
    else
        QDialog::keyPressEvent(event);
}

// A move that a control passes on is not a move over the background.
void frmfiles::mouseMoveEvent(QMouseEvent *event)
{
    if (!childAt(event->position().toPoint()))
        MouseMove(this);
    QDialog::mouseMoveEvent(event);
}

void frmfiles::done(int result)
{
    Unload();
    QDialog::done(result);
}

// The folder label shows the path with its marks (see DiskName).
void frmfiles::Load()
{
    ShowFolder();
}

// Shown on the folder label, and told by the folder list, whose rows name only the folders.
void frmfiles::ShowFolder()
{
    const QString shown = DiskName::Shown(dirdirectory->Path());
    lblnomedir->setText(shown);
    dirdirectory->setAccessibleDescription(QStringLiteral("Elenco delle Directory, aperta: ") +
                                           shown);
}

void frmfiles::Unload()
{
    Com = QStringLiteral("frmprincipale");
}

void frmfiles::drvunita_Change()
{
    try {
        dirdirectory->SetPath(drvunita->Drive());
        return;
    } catch (const ToolkitError &) {
    }
    Warnings::Show(Warnings::WrongDrive(), this);
    try {
        drvunita->SetDrive(dirdirectory->Path());
    } catch (const ToolkitError &) {
        // Not reached: the folder list's path always lies on a listed drive.
    }
}

void frmfiles::dirdirectory_Change()
{
    // The folder list has just read the folder: its files are listed from that same read.
    filfile->SetPath(dirdirectory->Path(), *dirdirectory->FilesFound());
    ShowFolder();
}

void frmfiles::filfile_Click()
{
    txtnomefile->setText(filfile->FileName());
}

void frmfiles::filfile_DblClick()
{
    txtnomefile->setText(filfile->FileName());
    cmdok_Click();
}

void frmfiles::MouseMove(QObject *surface)
{
    lblinforma->setText(m_hints.value(surface));
}

void frmfiles::descrizione_file(qint16 Tipo)
{
    try {
        cbotipofile->clear();
        if (Tipo == 1) {
            cbotipofile->addItem(QStringLiteral("File Internet (*.htm)"));
            cbotipofile->addItem(QStringLiteral("File Internet (*.html)"));
        } else {
            Warnings::Show(Warnings::TypeNotAccepted(), this);
        }
        SelectType(0);
    } catch (const ToolkitError &error) {
        Warnings::Show(Warnings::TypeListError(error.Number(), error.Description()), this);
    }
}

// Selecting an entry raises the type list's Click, as a pick by the user does.
void frmfiles::SelectType(int index)
{
    if (index < 0 || index >= cbotipofile->count())
        throw ToolkitError::InvalidPropertyValue();
    cbotipofile->setCurrentIndex(index);
    cbotipofile_Click();
}

// The pattern stands between the first "(" and the first ")"; positions count from 1 and a
// missing bracket counts as 0, so a text without brackets gives no pattern.
void frmfiles::cbotipofile_Click()
{
    const QString text = cbotipofile->currentText();
    const int openAt = int(text.indexOf(QLatin1Char('('))) + 1;
    const int closeAt = int(text.indexOf(QLatin1Char(')'))) + 1;
    const int start = openAt + 1;
    const int length = closeAt - openAt - 1;
    filfile->SetPattern(length > 0 ? text.mid(start - 1, length) : QString());
}

void frmfiles::cmdok_Click()
{
    const QString name = txtnomefile->text();
    if (name.isEmpty()) {
        Warnings::Show(Warnings::NothingEntered(), this);
        return;
    }
    QString folder = filfile->Path();
    if (!folder.endsWith(QDir::separator()))
        folder += QDir::separator();
    const QString full = name == filfile->FileName() ? folder + name : name;
    if (Com == QLatin1String("html")) {
        NomeFile = full;
        accept();
    } else {
        Warnings::Show(Warnings::CommunicationFailed(Com), this);
    }
}

void frmfiles::cmdannulla_Click()
{
    Com = QStringLiteral("frmprincipale");
    reject();
}
