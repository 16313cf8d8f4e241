/*
 * Reduces measured samples to median, minimum and maximum, sets them against a peer and a goal,
 * and puts out the result as a table or as JSON lines. NaN stands for a number that could not be
 * computed: empty samples produce it and the ratio passes it on. Both outputs draw on the same
 * medians, ratio and goal test.
 */
#include "report.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>
#include <cstdio>

double Samples::median() const
{
    if (m_values.empty())
        return NAN;
    // Sorts a copy, so the samples keep the order in which they were added. With 1, 2, 4, 9 the
    // middle index is 2 and the result is (2 + 4) / 2 = 3.
    std::vector<double> sorted = m_values;
    std::sort(sorted.begin(), sorted.end());
    const size_t middle = sorted.size() / 2;
    return sorted.size() % 2 ? sorted[middle] : (sorted[middle - 1] + sorted[middle]) / 2;
}

double Samples::min() const
{
    return m_values.empty() ? NAN : *std::min_element(m_values.begin(), m_values.end());
}

double Samples::max() const
{
    return m_values.empty() ? NAN : *std::max_element(m_values.begin(), m_values.end());
}

// Two decimals below 10, one from there on: 9.5 becomes "9.50" and 12.34 becomes "12.3".
static QString Number(double value)
{
    if (std::isnan(value))
        return QStringLiteral("-");
    return QString::number(value, 'f', value < 10 ? 2 : 1);
}

QString Samples::text() const
{
    if (m_values.empty())
        return QStringLiteral("not measured");
    return QStringLiteral("%1 (%2-%3)").arg(Number(median()), Number(min()), Number(max()));
}

// A NaN compares false, so a missing ratio never meets a ratio goal. Kind None would fall through
// to the value test; callers ask set() first.
bool Goal::met(double value, double ratio) const
{
    return kind == RatioAtMost ? ratio <= limit : value <= limit;
}

double Figure::ratio() const
{
    return hasPeer() && !peer.empty() ? ours.median() / peer.median() : NAN;
}

void Report::print() const
{
    // The column widths here and in the row format below must stay the same, or the headings no
    // longer line up.
    std::printf("\n%-44s %-26s %-30s %-26s %-7s %-26s %s\n", "figure", "ours: median (min-max)",
                "peer", "peer: median (min-max)", "ratio", "goal", "met");
    for (const Figure &f : m_figures) {
        const QString ours = f.ours.text() + QLatin1Char(' ') + f.unit;
        const QString peer = f.hasPeer() ? f.peer.text() + QLatin1Char(' ') + f.unit : QString();
        // The order counts: no goal first, then missing samples, and only then the verdict, so
        // that a figure without data shows "n/a" instead of "NO".
        const char *met = !f.goal.set()                            ? "-"
                          : !f.measured()                          ? "n/a"
                          : f.goal.met(f.ours.median(), f.ratio()) ? "yes"
                                                                   : "NO";
        std::printf("%-44s %-26s %-30s %-26s %-7s %-26s %s\n", qPrintable(f.name), qPrintable(ours),
                    qPrintable(f.peerName), qPrintable(peer),
                    qPrintable(f.hasPeer() ? QString::number(f.ratio(), 'g', 2) : QString()),
                    qPrintable(f.goal.text), met);
    }
    std::fflush(stdout);
}

// JSON has no NaN, so a missing number is written as null.
static QJsonValue JsonNumber(double value)
{
    return std::isnan(value) ? QJsonValue() : QJsonValue(value);
}

bool Report::writeJsonLines(const QString &fileName) const
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    for (const Figure &f : m_figures) {
        QJsonObject line{{"name", f.name},
                         {"value", JsonNumber(f.ours.median())},
                         {"unit", f.unit},
                         {"peer", f.hasPeer() ? QJsonValue(f.peerName) : QJsonValue()},
                         {"ratio", JsonNumber(f.ratio())},
                         {"min", JsonNumber(f.ours.min())},
                         {"max", JsonNumber(f.ours.max())},
                         {"runs", f.ours.count()},
                         {"peer_value", JsonNumber(f.hasPeer() ? f.peer.median() : NAN)},
                         {"goal", f.goal.text},
                         {"met", f.measured() && f.goal.set()
                                     ? QJsonValue(f.goal.met(f.ours.median(), f.ratio()))
                                     : QJsonValue()}};
        // The compact form holds no line breaks, so each line of the file is one complete object.
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
    }
    return file.error() == QFile::NoError;
}
