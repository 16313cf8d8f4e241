#include "clock.h"
#include "figures.h"
#include "filedialog/frmfiles.h"
#include "fixtures.h"
#include "main/frmprincipale.h"
#include "report.h"
#include "toolkit/dirlist.h"
#include "toolkit/filelist.h"
#include "toolkit/toolkiterror.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <memory>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int ListTimeoutMs = 60000;
const QString HtmFilter = QStringLiteral("File Internet (*.htm)");

// The names of one listing, kept in one block so that neither keeping nor sorting allocates
// per name.
class NamePool
{
public:
    void add(const char *name)
    {
        m_offsets.push_back(static_cast<unsigned>(m_text.size()));
        m_text.insert(m_text.end(), name, name + std::strlen(name) + 1);
    }
    void sort()
    {
        const char *text = m_text.data();
        std::sort(m_offsets.begin(), m_offsets.end(),
                  [text](unsigned a, unsigned b) { return strcasecmp(text + a, text + b) < 0; });
    }
    size_t count() const { return m_offsets.size(); }

private:
    std::vector<char> m_text;
    std::vector<unsigned> m_offsets;
};

unsigned char EntryType(int folder, const dirent64 *entry)
{
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return entry->d_type;
    struct stat status;
    if (fstatat(folder, entry->d_name, &status, 0) != 0)
        return DT_UNKNOWN;
    return S_ISDIR(status.st_mode) ? DT_DIR : DT_REG;
}

// The floor: one getdents64 pass, the folders and the matching files kept apart, both sorted.
size_t ListRaw(const QString &path, const char *pattern)
{
    const int folder =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return 0;
    NamePool folders, files;
    alignas(dirent64) char buffer[64 * 1024];
    long length;
    while ((length = syscall(SYS_getdents64, folder, buffer, sizeof buffer)) > 0) {
        for (long offset = 0; offset < length;) {
            const auto *entry = reinterpret_cast<const dirent64 *>(buffer + offset);
            offset += entry->d_reclen;
            if (entry->d_name[0] == '.')
                continue; // ".", ".." and hidden names
            const unsigned char type = EntryType(folder, entry);
            if (type == DT_DIR)
                folders.add(entry->d_name);
            else if (fnmatch(pattern, entry->d_name, FNM_CASEFOLD) == 0)
                files.add(entry->d_name);
        }
    }
    close(folder);
    folders.sort();
    files.sort();
    return folders.count() + files.count();
}

double TimeRaw(const QString &folder)
{
    const long long startNs = MonotonicNs();
    const size_t listed = ListRaw(folder, "*.htm");
    const long long endNs = MonotonicNs();
    return listed > 0 ? MsBetween(startNs, endNs) : -1;
}

bool SameFolder(const QString &a, const QString &b)
{
    return QFileInfo(a).canonicalFilePath() == QFileInfo(b).canonicalFilePath();
}

// Qt's own dialog, made anew for each run so that its model holds nothing of the last one;
// it stands on the empty folder, then is sent to the measured one.
double TimeQFileDialog(const QString &emptyFolder, const QString &folder)
{
    QFileDialog dialog(nullptr, QString(), emptyFolder, HtmFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    auto *model = dialog.findChild<QFileSystemModel *>();
    if (!model)
        return -1;
    QString loaded;
    QObject::connect(model, &QFileSystemModel::directoryLoaded, &dialog,
                     [&loaded](const QString &path) { loaded = path; });
    WaitUntil([&] { return SameFolder(loaded, emptyFolder); }, ListTimeoutMs);

    const long long startNs = MonotonicNs();
    dialog.setDirectory(folder);
    const bool done = WaitUntil([&] { return SameFolder(loaded, folder); }, ListTimeoutMs);
    const long long endNs = MonotonicNs();
    return done ? MsBetween(startNs, endNs) : -1;
}

std::unique_ptr<frmfiles> OpenDialog(FrmPrincipale &principale)
{
    auto dialog = std::make_unique<frmfiles>(principale.NomeFile, principale.Com);
    qint16 tipo = 1;
    dialog->descrizione_file(tipo);
    return dialog;
}

// The system's dialog, opened on the empty folder (the current one); the timed part is the
// write of the folder list's path, up to both lists painted with the new folder.
double TimeFolderChange(FrmPrincipale &principale, const QString &folder, int expectedFiles)
{
    const std::unique_ptr<frmfiles> dialog = OpenDialog(principale);
    PaintWatch dialogPaint(dialog.get());
    dialog->show();
    WaitUntil([&] { return dialogPaint.painted(); }, ListTimeoutMs);
    auto *dirdirectory = dialog->findChild<DirList *>(QStringLiteral("dirdirectory"));
    auto *filfile = dialog->findChild<FileList *>(QStringLiteral("filfile"));
    if (!dirdirectory || !filfile)
        return -1;
    PaintWatch folderPaint(dirdirectory), filePaint(filfile);

    const long long startNs = MonotonicNs();
    try {
        dirdirectory->setPath(folder);
    } catch (const ToolkitError &error) {
        std::fprintf(stderr, "setPath: %s\n", qPrintable(error.description()));
        return -1;
    }
    const bool painted =
        WaitUntil([&] { return folderPaint.painted() && filePaint.painted(); }, ListTimeoutMs);
    const long long endNs = MonotonicNs();
    if (filfile->model()->rowCount() != expectedFiles) {
        std::fprintf(stderr, "file list shows %d files, not %d\n", filfile->model()->rowCount(),
                     expectedFiles);
        return -1;
    }
    return painted ? MsBetween(startNs, endNs) : -1;
}

// From a new dialog to its first paint, as the open command makes and shows it.
double TimeOpening(FrmPrincipale &principale)
{
    const long long startNs = MonotonicNs();
    const std::unique_ptr<frmfiles> dialog = OpenDialog(principale);
    PaintWatch paint(dialog.get());
    dialog->show();
    const bool painted = WaitUntil([&] { return paint.painted(); }, ListTimeoutMs);
    const long long endNs = MonotonicNs();
    return painted ? MsBetween(startNs, endNs) : -1;
}

void AddIfMeasured(Samples &samples, double ms)
{
    if (ms >= 0)
        samples.add(ms);
}

void MeasureFolder(Report &report, const Options &options, const Fixtures &fixtures,
                   FrmPrincipale &principale, const QString &label, const QString &folder,
                   int expectedFiles)
{
    const QString name = QStringLiteral("1 folder change, ") + label;
    Figure raw{name, QStringLiteral("ms"),
               {},   QStringLiteral("raw getdents64+fnmatch+sort"),
               {},   {Goal::RatioAtMost, 2, QStringLiteral("<= 2x raw floor")}};
    Figure qt{name, QStringLiteral("ms"),
              {},   QStringLiteral("QFileDialog, directoryLoaded"),
              {},   {Goal::RatioAtMost, 1.0 / 15, QStringLiteral(">= 15x faster (<= 0.067x)")}};
    const int runs = options.runs(7, 3);
    for (int run = -1; run < runs; ++run) { // run -1 warms the caches up
        std::fprintf(stderr, "folder change, %s, run %d of %d\n", qPrintable(label), run + 1, runs);
        double ours = -1, floor = -1, qfiledialog = -1;
        for (int step = 0; step < 3; ++step) {
            switch ((step + run + 3) % 3) {
            case 0:
                ours = TimeFolderChange(principale, folder, expectedFiles);
                break;
            case 1:
                floor = TimeRaw(folder);
                break;
            default:
                qfiledialog = TimeQFileDialog(fixtures.emptyFolder(), folder);
            }
        }
        if (run < 0 || ours < 0)
            continue;
        raw.ours.add(ours);
        qt.ours.add(ours);
        AddIfMeasured(raw.peer, floor);
        AddIfMeasured(qt.peer, qfiledialog);
    }
    report.add(raw);
    report.add(qt);
}

} // namespace

// Figure 1: the lists start on the process's current folder, here the empty one.
void MeasureFolderChange(Report &report, const Options &options, const Fixtures &fixtures,
                         FrmPrincipale &principale)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixtures.emptyFolder());
    MeasureFolder(report, options, fixtures, principale, QStringLiteral("100k files"),
                  fixtures.bigFolder(), Fixtures::BigPages);
    MeasureFolder(report, options, fixtures, principale, QStringLiteral("1k files"),
                  fixtures.smallFolder(), Fixtures::SmallPages);
    QDir::setCurrent(previous);
}

// Figure 2: the dialog opens on the current folder, here the 1,000-file one.
void MeasureDialogOpening(Report &report, const Options &options, const Fixtures &fixtures,
                          FrmPrincipale &principale)
{
    Figure opening{
        QStringLiteral("2 dialog opening, 1k files"),      QStringLiteral("ms"), {}, {}, {},
        {Goal::ValueAtMost, 16, QStringLiteral("< 16 ms")}};
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixtures.smallFolder());
    std::fprintf(stderr, "dialog opening\n");
    const int runs = options.runs(15, 5);
    for (int run = -2; run < runs; ++run) {
        const double ms = TimeOpening(principale);
        if (run >= 0)
            AddIfMeasured(opening.ours, ms);
    }
    QDir::setCurrent(previous);
    report.add(opening);
}
