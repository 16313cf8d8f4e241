/*
 * Reads up to two properties of the accessibility status by blocking calls on the session bus, and
 * takes a missing bus, an error or an empty reply as a no.
 */
#include "web/caretbrowsing.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QGuiApplication>

namespace {

constexpr int AnswerTimeout = 1000; // a desktop's bus answers at once; none holds the start up

bool StatusHolds(const QDBusConnection &bus, const QString &property)
{
    QDBusMessage question = QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question << QStringLiteral("org.a11y.Status") << property;
    const QDBusMessage answer = bus.call(question, QDBus::Block, AnswerTimeout);
    // An error or a timeout comes back as a message of another type, so it reads as false. The
    // value arrives wrapped in a D-Bus variant and is unwrapped before toBool.
    return answer.type() == QDBusMessage::ReplyMessage && !answer.arguments().isEmpty() &&
           answer.arguments().first().value<QDBusVariant>().variant().toBool();
}

} // namespace

namespace CaretBrowsing {

bool AssistiveTechnologyRunning()
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return false;
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    // The second question goes out only after a no to the first: two waits of 1000 ms at most.
    return StatusHolds(bus, QStringLiteral("IsEnabled")) ||
           StatusHolds(bus, QStringLiteral("ScreenReaderEnabled"));
}

} // namespace CaretBrowsing
