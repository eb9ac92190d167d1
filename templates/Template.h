#pragma once

#include <QList>
#include <QString>
#include <QUuid>

// One prompt template: its text (blanks as "______"), display name and symbol name. Every value
// made gets a new id; the catalogue lists are made once, so their entries keep their ids for the
// life of the process.
struct Template {
    QUuid id = QUuid::createUuid();
    QString prompt;
    QString name;
    QString symbol;

    // The five tools, in catalogue order.
    static const QList<Template>& mainTemplates();
    // The thirty-two general templates, in the order they are made (the picker sorts them).
    static const QList<Template>& allTemplates();
};
