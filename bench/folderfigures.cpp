#include "clock.h"
#include "common/twips.h"
#include "figures.h"
#include "filedialog/frmfiles.h"
#include "fixtures.h"
#include "main/frmprincipale.h"
#include "paintwatch.h"
#include "report.h"
#include "toolkit/dirlist.h"
#include "toolkit/filelist.h"
#include "toolkit/toolkiterror.h"
#include "wait.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QListView>
#include <QStringListModel>
#include <QTemporaryDir>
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
    QStringList texts() const
    {
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(m_offsets.size()));
        for (unsigned offset : m_offsets)
            texts.append(QString::fromUtf8(m_text.data() + offset));
        return texts;
    }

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

struct Listing
{
    NamePool folders, files;
};

// The raw floor: one getdents64 pass, the folders and the matching files kept apart, both sorted.
bool ListRaw(const QString &path, const char *pattern, Listing *listing)
{
    const int folder =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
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
                listing->folders.add(entry->d_name);
            else if (fnmatch(pattern, entry->d_name, FNM_CASEFOLD) == 0)
                listing->files.add(entry->d_name);
        }
    }
    close(folder);
    listing->folders.sort();
    listing->files.sort();
    return listing->folders.count() + listing->files.count() > 0;
}

double TimeRaw(const QString &folder)
{
    const long long startNs = MonotonicNs();
    Listing listing;
    const bool listed = ListRaw(folder, "*.htm", &listing);
    const long long endNs = MonotonicNs();
    return listed ? MsBetween(startNs, endNs) : -1;
}

// The painted floor: the raw listing's names in two bare list views with uniform item sizes, of
// the sizes of the dialog's lists, filled and painted.
class PaintedFloor
{
public:
    PaintedFloor()
    {
        m_window.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        m_window.resize(Twips::Size(6015, 5535));
        for (QListView *view : {&m_folders, &m_files}) {
            view->setParent(&m_window);
            view->setUniformItemSizes(true);
        }
        m_folders.setModel(&m_folderNames);
        m_files.setModel(&m_fileNames);
        m_files.setGeometry(Twips::Rect(120, 720, 2775, 3015));
        m_folders.setGeometry(Twips::Rect(3000, 720, 2895, 3015));
        PaintWatch painted(&m_window);
        m_window.show();
        Harness::WaitFor([&] { return painted.painted(); }, ListTimeoutMs);
    }

    // From the listing to both views painted with its names; each run starts from empty views.
    double time(const QString &folder)
    {
        if (m_folderNames.rowCount() > 0 || m_fileNames.rowCount() > 0) {
            PaintWatch emptied(&m_window);
            m_folderNames.setStringList({});
            m_fileNames.setStringList({});
            Harness::WaitFor([&] { return emptied.painted(); }, ListTimeoutMs);
        }

        PaintWatch folderPaint(&m_folders), filePaint(&m_files);
        const long long startNs = MonotonicNs();
        Listing listing;
        if (!ListRaw(folder, "*.htm", &listing))
            return -1;
        m_folderNames.setStringList(listing.folders.texts());
        m_fileNames.setStringList(listing.files.texts());
        const bool painted = Harness::WaitFor(
            [&] { return folderPaint.painted() && filePaint.painted(); }, ListTimeoutMs);
        const long long endNs = MonotonicNs();
        return painted ? MsBetween(startNs, endNs) : -1;
    }

private:
    QWidget m_window;
    QListView m_folders, m_files;
    QStringListModel m_folderNames, m_fileNames;
};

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
    Harness::WaitFor([&] { return SameFolder(loaded, emptyFolder); }, ListTimeoutMs);

    const long long startNs = MonotonicNs();
    dialog.setDirectory(folder);
    const bool done = Harness::WaitFor([&] { return SameFolder(loaded, folder); }, ListTimeoutMs);
    const long long endNs = MonotonicNs();
    return done ? MsBetween(startNs, endNs) : -1;
}

std::unique_ptr<frmfiles> OpenDialog(FrmPrincipale &principale)
{
    auto dialog = std::make_unique<frmfiles>(principale.NomeFile, principale.Com);
    dialog->descrizione_file(1);
    return dialog;
}

// The system's dialog, opened on the empty folder (the current one); the timed part is the
// write of the folder list's path, up to both lists painted with the new folder.
double TimeFolderChange(FrmPrincipale &principale, const QString &folder, int expectedFiles)
{
    const std::unique_ptr<frmfiles> dialog = OpenDialog(principale);
    PaintWatch dialogPaint(dialog.get());
    dialog->show();
    Harness::WaitFor([&] { return dialogPaint.painted(); }, ListTimeoutMs);
    auto *dirdirectory = dialog->findChild<DirList *>(QStringLiteral("dirdirectory"));
    auto *filfile = dialog->findChild<FileList *>(QStringLiteral("filfile"));
    if (!dirdirectory || !filfile)
        return -1;
    PaintWatch folderPaint(dirdirectory), filePaint(filfile);

    const long long startNs = MonotonicNs();
    try {
        dirdirectory->SetPath(folder);
    } catch (const ToolkitError &error) {
        std::fprintf(stderr, "SetPath: %s\n", qPrintable(error.Description()));
        return -1;
    }
    const bool painted = Harness::WaitFor(
        [&] { return folderPaint.painted() && filePaint.painted(); }, ListTimeoutMs);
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
    const bool painted = Harness::WaitFor([&] { return paint.painted(); }, ListTimeoutMs);
    const long long endNs = MonotonicNs();
    return painted ? MsBetween(startNs, endNs) : -1;
}

void AddIfMeasured(Samples &samples, double ms)
{
    if (ms >= 0)
        samples.add(ms);
}

// The 100k folder keeps the goal against the raw floor; at every size the painted floor is the
// goal, since below it the time is the list views' own painting.
void MeasureFolder(Report &report, const Options &options, const Fixtures &fixtures,
                   FrmPrincipale &principale, PaintedFloor &paintedFloor, const QString &label,
                   const QString &folder, int expectedFiles, bool rawGoal, bool rawOnly = false)
{
    const QString name = QStringLiteral("1 folder change, ") + label;
    const Goal noGoal{Goal::None, 0, QStringLiteral("- (shown beside)")};
    Figure raw{
        name, QStringLiteral("ms"),
        {},   QStringLiteral("raw getdents64+fnmatch+sort"),
        {},   rawGoal ? Goal{Goal::RatioAtMost, 2, QStringLiteral("<= 2x raw floor")} : noGoal};
    Figure painted{name, QStringLiteral("ms"),
                   {},   QStringLiteral("raw + 2 QListViews painted"),
                   {},   {Goal::RatioAtMost, 1.5, QStringLiteral("<= 1.5x painted floor")}};
    Figure qt{name, QStringLiteral("ms"),
              {},   QStringLiteral("QFileDialog, directoryLoaded"),
              {},   {Goal::RatioAtMost, 1.0 / 15, QStringLiteral(">= 15x faster (<= 0.067x)")}};
    const int runs = options.runs(7, 3);
    for (int run = -1; run < runs; ++run) { // run -1 warms the caches up
        std::fprintf(stderr, "folder change, %s, run %d of %d\n", qPrintable(label), run + 1, runs);
        double ours = -1, floor = -1, paintedFloorMs = -1, qfiledialog = -1;
        for (int step = 0; step < 4; ++step) {
            const int kind = (step + run + 4) % 4;
            if (rawOnly && kind > 1)
                continue;
            switch (kind) {
            case 0:
                ours = TimeFolderChange(principale, folder, expectedFiles);
                break;
            case 1:
                floor = TimeRaw(folder);
                break;
            case 2:
                paintedFloorMs = paintedFloor.time(folder);
                break;
            default:
                qfiledialog = TimeQFileDialog(fixtures.emptyFolder(), folder);
            }
        }
        if (run < 0 || ours < 0)
            continue;
        for (Figure *figure : {&raw, &painted, &qt})
            figure->ours.add(ours);
        AddIfMeasured(raw.peer, floor);
        AddIfMeasured(painted.peer, paintedFloorMs);
        AddIfMeasured(qt.peer, qfiledialog);
    }
    report.add(raw);
    if (rawOnly)
        return;
    report.add(painted);
    report.add(qt);
}

// A folder of a million names on a tmpfs, links to two files, one a page for every five names:
// the read is far past the read's bound of silence and must still be read whole. Links cost the
// tmpfs a name each, not a file.
class MillionFolder
{
public:
    static constexpr int Names = 1000000, Pages = Names / 5;

    MillionFolder() : m_root(QStringLiteral("/dev/shm/lindavo-bench-XXXXXX"))
    {
        if (!m_root.isValid())
            return;
        const QByteArray folder = QFile::encodeName(path());
        const QByteArray page = QFile::encodeName(m_root.filePath(QStringLiteral("p.htm")));
        const QByteArray other = QFile::encodeName(m_root.filePath(QStringLiteral("a.txt")));
        if (mkdir(folder.constData(), 0700) != 0 || !Touch(page) || !Touch(other))
            return;
        char name[64];
        for (int index = 0; index < Names; ++index) {
            const bool isPage = index % 5 == 0;
            std::snprintf(name, sizeof name, "%s/n%07d.%s", folder.constData(), index,
                          isPage ? "htm" : "txt");
            if (link((isPage ? page : other).constData(), name) != 0)
                return;
        }
        m_made = true;
    }

    bool made() const { return m_made; }
    QString path() const { return m_root.filePath(QStringLiteral("milione")); }

private:
    static bool Touch(const QByteArray &name)
    {
        const int fd = open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        return fd >= 0 && close(fd) == 0;
    }

    QTemporaryDir m_root;
    bool m_made = false;
};

} // namespace

// Figure 1: the lists start on the process's current folder, here the empty one.
void MeasureFolderChange(Report &report, const Options &options, const Fixtures &fixtures,
                         FrmPrincipale &principale)
{
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixtures.emptyFolder());
    PaintedFloor paintedFloor;
    MeasureFolder(report, options, fixtures, principale, paintedFloor, QStringLiteral("100k files"),
                  fixtures.bigFolder(), Fixtures::BigPages, true);
    MeasureFolder(report, options, fixtures, principale, paintedFloor, QStringLiteral("1k files"),
                  fixtures.smallFolder(), Fixtures::SmallPages, false);
    std::fprintf(stderr, "folder change, 1M files: making the folder\n");
    const MillionFolder million;
    if (million.made())
        MeasureFolder(report, options, fixtures, principale, paintedFloor,
                      QStringLiteral("1M files"), million.path(), MillionFolder::Pages, true, true);
    else
        std::fprintf(stderr, "folder change, 1M files: no folder on /dev/shm, not measured\n");
    QDir::setCurrent(previous);
}

// Figure 2: the dialog opens on the current folder. On the 1,000-file folder against a fixed
// time; on the 100,000-file one against the folder change to that folder (from the empty one),
// the two alternating: opening reads and shows that folder, and should cost little more.
void MeasureDialogOpening(Report &report, const Options &options, const Fixtures &fixtures,
                          FrmPrincipale &principale)
{
    Figure small{
        QStringLiteral("2 dialog opening, 1k files"),      QStringLiteral("ms"), {}, {}, {},
        {Goal::ValueAtMost, 16, QStringLiteral("< 16 ms")}};
    Figure big{QStringLiteral("2 dialog opening, 100k files"),
               QStringLiteral("ms"),
               {},
               QStringLiteral("folder change, 100k files"),
               {},
               {Goal::RatioAtMost, 1.2, QStringLiteral("<= 1.2x folder change")}};
    const QString previous = QDir::currentPath();
    QDir::setCurrent(fixtures.smallFolder());
    std::fprintf(stderr, "dialog opening, 1k files\n");
    const int runs = options.runs(15, 5);
    for (int run = -2; run < runs; ++run) {
        const double ms = TimeOpening(principale);
        if (run >= 0)
            AddIfMeasured(small.ours, ms);
    }
    const int bigRuns = options.runs(7, 3);
    for (int run = -1; run < bigRuns; ++run) {
        std::fprintf(stderr, "dialog opening, 100k files, run %d of %d\n", run + 1, bigRuns);
        double opening = -1, change = -1;
        for (int step = 0; step < 2; ++step) {
            if ((step + run + 2) % 2 == 0) {
                QDir::setCurrent(fixtures.bigFolder());
                opening = TimeOpening(principale);
            } else {
                QDir::setCurrent(fixtures.emptyFolder());
                change = TimeFolderChange(principale, fixtures.bigFolder(), Fixtures::BigPages);
            }
        }
        if (run >= 0 && opening >= 0 && change >= 0) {
            big.ours.add(opening);
            big.peer.add(change);
        }
    }
    QDir::setCurrent(previous);
    report.add(small);
    report.add(big);
}
