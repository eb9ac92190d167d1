#pragma once

#include <QString>
#include <QUuid>

// The answer the crash child saves as record `index`: the same text for the same index in every
// process, so the checker knows every byte it must find. Lengths run from a few characters to
// tens of kilobytes, with accents, emoji and line breaks.
namespace CrashAnswers {

inline QUuid id(qint64 index) {
    static const QUuid space(QStringLiteral("{6b1d4c1e-3f0a-4a52-9d1e-0c8f2b7a5e11}"));
    return QUuid::createUuidV5(space, QString::number(index));
}

inline QString answer(qint64 index) {
    static const QString pieces[] = {
        QStringLiteral("Plain words, "), QStringLiteral(u"café crème "), QStringLiteral(u"\U0001F600 "),
        QStringLiteral("\n\n## Heading\n"), QStringLiteral("`code {x}` "), QStringLiteral(u"\u0645\u0631\u062D\u0628\u0627 "),
    };
    quint64 state = quint64(index) * 6364136223846793005ULL + 1442695040888963407ULL;
    const auto next = [&state] {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return quint32(state >> 33);
    };
    const int count = 1 + int(next() % (next() % 8 == 0 ? 4000 : 200));
    QString text = QStringLiteral("Answer %1: ").arg(index);
    for (int i = 0; i < count; ++i)
        text += pieces[next() % std::size(pieces)];
    return text;
}

} // namespace CrashAnswers
