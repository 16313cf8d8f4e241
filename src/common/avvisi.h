#pragma once

#include <QString>

class QWidget;

// The warning box and every warning text of the program, each ending in its code.
namespace Avvisi {

// A modal box with the exclamation icon, the title "Errore" and an OK button only.
void MostraAvviso(const QString &testo, QWidget *parent = nullptr);

QString TipoNonAccettato();                                       // [1]
QString ErroreElencoTipi(int numero, const QString &descrizione); // [2]
QString UnitaErrata();                                            // [3]
QString ComunicazioneFallita(const QString &com);                 // [4]
QString NienteInserito();                                         // [5]
QString FileNonTrovato();                                         // [6]

} // namespace Avvisi
