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
    SetBorderAndCentre(this);
    setBackgroundRole(QPalette::Midlight);
    setAutoFillBackground(true);
    CreaControlli();
    ImpostaAspetto();
    ImpostaTabulazione();
    ImpostaSuggerimenti();
    SetAccessibility();
    Collega();
    Load();
}

QLabel *frmfiles::CreaEtichetta(const char *nome, const QString &testo, const QRect &posto)
{
    auto *etichetta = new QLabel(testo, this);
    etichetta->setObjectName(QLatin1String(nome));
    etichetta->setTextFormat(Qt::PlainText); // a folder's name is never read as markup
    etichetta->setGeometry(posto);
    return etichetta;
}

// Created in tab order. The three lists start from one read of the drives and of the
// current folder, so they agree from the start.
void frmfiles::CreaControlli()
{
    const FolderScan::Start inizio = FolderScan::ReadStart();
    lblnomefile =
        CreaEtichetta("lblnomefile", QStringLiteral("Nome Files :"), Rect(720, 120, 1575, 255));
    filfile = new FileList(inizio, this);
    filfile->setObjectName(QStringLiteral("filfile"));
    filfile->setGeometry(Rect(120, 720, 2775, 3015));
    txtnomefile = new QLineEdit(this);
    txtnomefile->setObjectName(QStringLiteral("txtnomefile"));
    txtnomefile->setGeometry(Rect(120, 360, 2775, 285));
    lbltipofile =
        CreaEtichetta("lbltipofile", QStringLiteral("Tipo file :"), Rect(720, 3840, 1455, 255));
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
        CreaEtichetta("lbldirectory", QStringLiteral("Directory :"), Rect(3840, 120, 1215, 255));
    cmdok = new QPushButton(QStringLiteral("&OK"), this);
    cmdok->setObjectName(QStringLiteral("cmdok"));
    cmdok->setGeometry(Rect(3600, 4560, 1575, 495));
    cmdok->setDefault(true);
    dirdirectory = new DirList(inizio, this);
    dirdirectory->setObjectName(QStringLiteral("dirdirectory"));
    dirdirectory->setGeometry(Rect(3000, 720, 2895, 3015));
    lblunita = CreaEtichetta("lblunita", QStringLiteral("Unità :"), Rect(3840, 3840, 1215, 255));
    drvunita = new DriveList(inizio, this);
    drvunita->setObjectName(QStringLiteral("drvunita"));
    drvunita->setGeometry(Rect(3000, 4080, 2895, 315));
    lblnomedir = CreaEtichetta("lblnomedir", QString(), Rect(3000, 360, 2895, 285));
    lblinforma = CreaEtichetta("lblinforma", QString(), Rect(120, 5160, 5775, 255));
}

void frmfiles::ImpostaAspetto()
{
    const QList<QWidget *> grassetti = {lblnomefile,  lbltipofile, cmdannulla,
                                        lbldirectory, cmdok,       lblunita};
    for (QWidget *controllo : grassetti)
        controllo->setFont(BoldFont());
    for (QLabel *riquadro : {lblnomedir, lblinforma}) {
        riquadro->setFrameShape(QFrame::Box);
        riquadro->setFrameShadow(QFrame::Plain);
    }
    const QList<QWidget *> mani = {filfile, txtnomefile,  cbotipofile, cmdannulla,
                                   cmdok,   dirdirectory, drvunita};
    for (QWidget *controllo : mani)
        controllo->setCursor(Qt::PointingHandCursor);
    cbotipofile->lineEdit()->setCursor(Qt::PointingHandCursor); // its text field sets its own
}

void frmfiles::ImpostaTabulazione()
{
    const QList<QWidget *> ordine = {filfile, txtnomefile,  cbotipofile, cmdannulla,
                                     cmdok,   dirdirectory, drvunita};
    for (qsizetype i = 1; i < ordine.size(); ++i)
        setTabOrder(ordine[i - 1], ordine[i]);
    filfile->setFocus();
}

void frmfiles::ImpostaSuggerimenti()
{
    const QList<std::pair<QWidget *, QString>> tabella = {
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
    m_suggerimenti.insert(this, QString());
    for (const auto &[superficie, testo] : tabella) {
        superficie->setMouseTracking(true);
        superficie->installEventFilter(this);
        m_suggerimenti.insert(superficie, testo);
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
    const QList<QWidget *> hinted = {cmdannulla, cmdok,      dirdirectory,
                                     filfile,    lblnomedir, txtnomefile};
    for (QWidget *control : hinted)
        control->setAccessibleDescription(m_suggerimenti.value(control));
    cbotipofile->setAccessibleDescription(QStringLiteral("Tipi dei Files da elencare"));
    drvunita->setAccessibleDescription(QStringLiteral("Elenco delle Unità"));
    FocusFrame::Add(filfile);
    FocusFrame::Add(dirdirectory);
}

void frmfiles::Collega()
{
    connect(drvunita, &DriveList::Change, this, &frmfiles::drvunita_Change);
    connect(dirdirectory, &DirList::Change, this, &frmfiles::dirdirectory_Change);
    connect(filfile, &FileList::Click, this, &frmfiles::filfile_Click);
    connect(filfile, &FileList::DblClick, this, &frmfiles::filfile_DblClick);
    connect(cbotipofile, &QComboBox::activated, this, &frmfiles::cbotipofile_Click);
    connect(cmdok, &QPushButton::clicked, this, &frmfiles::cmdok_Click);
    connect(cmdannulla, &QPushButton::clicked, this, &frmfiles::cmdannulla_Click);
}

bool frmfiles::eventFilter(QObject *oggetto, QEvent *evento)
{
    if (evento->type() == QEvent::MouseMove && m_suggerimenti.contains(oggetto))
        MouseMove(oggetto);
    return QDialog::eventFilter(oggetto, evento);
}

// Esc presses the cancel button, so that its Click runs, rather than only rejecting.
void frmfiles::keyPressEvent(QKeyEvent *evento)
{
    if (evento->key() == Qt::Key_Escape && evento->modifiers() == Qt::NoModifier)
        cmdannulla->click();
    else
        QDialog::keyPressEvent(evento);
}

// A move that a control passes on is not a move over the background.
void frmfiles::mouseMoveEvent(QMouseEvent *evento)
{
    if (!childAt(evento->position().toPoint()))
        MouseMove(this);
    QDialog::mouseMoveEvent(evento);
}

void frmfiles::done(int risultato)
{
    Unload();
    QDialog::done(risultato);
}

// The folder label shows the path with its marks (see DiskName).
void frmfiles::Load()
{
    lblnomedir->setText(DiskName::Shown(dirdirectory->Path()));
}

void frmfiles::Unload()
{
    Com = QStringLiteral("frmprincipale");
}

void frmfiles::drvunita_Change()
{
    try {
        dirdirectory->setPath(drvunita->Drive());
        return;
    } catch (const ToolkitError &) {
    }
    Warnings::Show(Warnings::WrongDrive(), this);
    try {
        drvunita->setDrive(dirdirectory->Path());
    } catch (const ToolkitError &) {
        // Not reached: the folder list's path always lies on a listed drive.
    }
}

void frmfiles::dirdirectory_Change()
{
    // The folder list has just read the folder: its files are listed from that same read.
    filfile->setPath(dirdirectory->Path(), *dirdirectory->FilesFound());
    lblnomedir->setText(DiskName::Shown(dirdirectory->Path()));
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

void frmfiles::MouseMove(QObject *superficie)
{
    lblinforma->setText(m_suggerimenti.value(superficie));
}

void frmfiles::descrizione_file(qint16 &Tipo)
{
    try {
        cbotipofile->clear();
        if (Tipo == 1) {
            cbotipofile->addItem(QStringLiteral("File Internet (*.htm)"));
            cbotipofile->addItem(QStringLiteral("File Internet (*.html)"));
        } else {
            Warnings::Show(Warnings::TypeNotAccepted(), this);
        }
        SelezionaTipo(0);
    } catch (const ToolkitError &errore) {
        Warnings::Show(Warnings::TypeListError(errore.number(), errore.description()), this);
    }
}

// Selecting an entry raises the type list's Click, as a pick by the user does.
void frmfiles::SelezionaTipo(int indice)
{
    if (indice < 0 || indice >= cbotipofile->count())
        throw ToolkitError(380, QStringLiteral("Valore di proprietà non valido"));
    cbotipofile->setCurrentIndex(indice);
    cbotipofile_Click();
}

// The pattern stands between the first "(" and the first ")"; positions count from 1 and a
// missing bracket counts as 0, so a text without brackets gives no pattern.
void frmfiles::cbotipofile_Click()
{
    const QString testo = cbotipofile->currentText();
    const int aperta = int(testo.indexOf(QLatin1Char('('))) + 1;
    const int chiusa = int(testo.indexOf(QLatin1Char(')'))) + 1;
    const int inizio = aperta + 1;
    const int lunghezza = chiusa - aperta - 1;
    filfile->setPattern(lunghezza > 0 ? testo.mid(inizio - 1, lunghezza) : QString());
}

void frmfiles::cmdok_Click()
{
    const QString nome = txtnomefile->text();
    if (nome.isEmpty()) {
        Warnings::Show(Warnings::NothingEntered(), this);
        return;
    }
    QString cartella = filfile->Path();
    if (!cartella.endsWith(QDir::separator()))
        cartella += QDir::separator();
    const QString completo = nome == filfile->FileName() ? cartella + nome : nome;
    if (Com == QLatin1String("html")) {
        NomeFile = completo;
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
