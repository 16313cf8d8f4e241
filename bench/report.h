#pragma once

#include <QString>

#include <vector>

// The measured values of one side of a comparison.
class Samples
{
public:
    void add(double value) { m_values.push_back(value); }
    bool empty() const { return m_values.empty(); }
    int count() const { return static_cast<int>(m_values.size()); }
    double median() const;
    double min() const;
    double max() const;
    QString text() const; // "median (min-max)"

private:
    std::vector<double> m_values;
};

// What a figure must reach: a ceiling on the ratio to its peer, or on the value itself; or
// nothing, for a peer shown beside a figure whose goal is another peer.
struct Goal
{
    enum Kind { RatioAtMost, ValueAtMost, None };
    Kind kind;
    double limit;
    QString text;

    bool met(double value, double ratio) const;
    bool set() const { return kind != None; }
};

struct Figure
{
    QString name;
    QString unit;
    Samples ours;
    QString peerName; // empty: a figure without a peer
    Samples peer;
    Goal goal;

    bool hasPeer() const { return !peerName.isEmpty(); }
    bool measured() const { return !ours.empty() && (!hasPeer() || !peer.empty()); }
    double ratio() const;
};

// Collects the figures, prints them as one table and writes them as JSON lines.
class Report
{
public:
    void add(const Figure &figure) { m_figures.push_back(figure); }
    void print() const;
    bool writeJsonLines(const QString &fileName) const;

private:
    std::vector<Figure> m_figures;
};
