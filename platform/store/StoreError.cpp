/*
 * Builds store errors and writes their user info as one braced line, pairs in the map's sorted key
 * order.
 */
#include "StoreError.h"

#include <QStringList>

StoreError::StoreError(Code code, QString description, QVariantMap userInfo)
    : m_code(code), m_description(std::move(description)), m_userInfo(std::move(userInfo)) {}

QString StoreError::details() const {
    QStringList parts;
    for (auto it = m_userInfo.cbegin(); it != m_userInfo.cend(); ++it)
        parts << it.key() + QStringLiteral(" = ") + it.value().toString();
    // An empty map gives "{}".
    return QLatin1Char('{') + parts.join(QStringLiteral("; ")) + QLatin1Char('}');
}
