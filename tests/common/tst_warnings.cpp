/*
 * Compares each warning's complete text with a literal copy held in a table. Qt Test calls
 * texts_data() to build the rows, then runs texts() once for each row, so a mismatch names the
 * warning by its row tag. The warning functions run while the table is built, and their results
 * travel to the comparison as plain strings.
 */
#include "common/warnings.h"
#include "testmain.h"

// Every warning's text, letter by letter as the user reads it: the boxes' other tests compare
// with these functions, so a slip in one of them would pass there.
class TstWarnings : public QObject
{
    Q_OBJECT

private slots:
    void texts_data()
    {
        // Columns come before rows, and each row streams its values in this order: first the
        // function's result, then the literal.
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("expected");
        // The comparison is exact, so the repeated "di" and the blank after "[1]" count: tidying
        // this literal fails the row.
        QTest::newRow("[1]") << Warnings::TypeNotAccepted()
                             << QStringLiteral(
                                    "Il Valore relativo al Tipo di di file da aprire non "
                                    "corrisponde a quelli accettati dalla finestra di "
                                    "apertura dei files. [1] ");
        // The number has a place for its sign: 380 stands after two blanks, while -7 below stands
        // after one, its minus filling the second.
        QTest::newRow("[2] positive number")
            << Warnings::TypeListError(380, QStringLiteral("Valore della proprietà non valido"))
            << QStringLiteral("Numero dell'Errore >  380\r\nDescrizione dell'Errore > Valore della "
                              "proprietà non valido. [2]");
        // Zero is spaced like a positive number, which pins the boundary of the sign rule.
        QTest::newRow("[2] zero") << Warnings::TypeListError(0, QStringLiteral("x"))
                                  << QStringLiteral("Numero dell'Errore >  0\r\n"
                                                    "Descrizione dell'Errore > x. [2]");
        // A null description leaves its label, and the full stop follows the blank directly.
        QTest::newRow("[2] negative number")
            << Warnings::TypeListError(-7, QString())
            << QStringLiteral("Numero dell'Errore > -7\r\nDescrizione dell'Errore > . [2]");
        QTest::newRow("[3]") << Warnings::WrongDrive() << QStringLiteral("Unità errata ! [3]");
        QTest::newRow("[4]") << Warnings::CommunicationFailed(QStringLiteral("info"))
                             << QStringLiteral("NON è stato possibile aprire il File, in quanto la "
                                               "comunicazione fra la finestra chiamante e la "
                                               "finestra di Apertura/Salvataggio Files, è fallita "
                                               "[4]. Valore errato comunicato > info <");
        // With no value the blanks on both sides stay, giving two between > and <.
        QTest::newRow("[4] Com empty")
            << Warnings::CommunicationFailed(QString())
            << QStringLiteral("NON è stato possibile aprire il File, in quanto la comunicazione "
                              "fra la finestra chiamante e la finestra di Apertura/Salvataggio "
                              "Files, è fallita [4]. Valore errato comunicato >  <");
        QTest::newRow("[5]") << Warnings::NothingEntered()
                             << QStringLiteral(
                                    "Non è stato inserito niente. Digitare o Cliccare su "
                                    "di un file [5].");
        QTest::newRow("[6]") << Warnings::FileNotFound()
                             << QStringLiteral(
                                    "Attenzione non è stato trovato il file html/htm. [6]");
    }

    void texts()
    {
        // QFETCH finds a column by the variable's name and type, so both must match texts_data().
        QFETCH(QString, shown);
        QFETCH(QString, expected);
        QCOMPARE(shown, expected);
    }
};

// The class sits in a .cpp file, so its moc output is included below; without it the program does
// not link.
LINDAVO_TEST_MAIN(TstWarnings)
#include "tst_warnings.moc"
