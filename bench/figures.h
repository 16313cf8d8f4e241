/*
 * Carries the run settings from the command line to the measurements. The caller checks wants()
 * before starting one, and runs() then gives its repeat count, such as 3 instead of 7 when quick.
 */
#pragma once

#include <QStringList>

class FrmPrincipale;
class Fixtures;
class Report;

struct Options
{
    bool quick = false;
    QStringList only; // empty: every figure
    // The parameter hides the field of the same name, hence this->.
    int runs(int full, int quick) const { return this->quick ? quick : full; }
    bool wants(int figure) const
    {
        // Compared as text: "2" selects figure 2, " 2" or "02" does not.
        return only.isEmpty() || only.contains(QString::number(figure));
    }
};

// Each adds its figures to the report; every comparison runs its two sides alternately.
void MeasureColdStart(Report &report, const Options &options, const Fixtures &fixtures);
void MeasureScriptPage(Report &report, const Options &options, const Fixtures &fixtures);
void MeasurePages(Report &report, const Options &options, const Fixtures &fixtures,
                  FrmPrincipale &principale);
void MeasureFolderChange(Report &report, const Options &options, const Fixtures &fixtures,
                         FrmPrincipale &principale);
void MeasureDialogOpening(Report &report, const Options &options, const Fixtures &fixtures,
                          FrmPrincipale &principale);
void MeasureLongUse(Report &report, const Options &options);
