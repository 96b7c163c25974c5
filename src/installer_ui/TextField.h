#pragma once

#include <QLabel>
#include <QString>
#include <QVariant>
#include <QWidget>

/// A form's text field that may be a QLineEdit or a QLabel. Both keep their text in the "text"
/// property, so either is read and written the same way; a label simply cannot be typed into.
class TextField
{
public:
    explicit TextField(QWidget* widget)
        : m_widget(widget)
    {
        // The field shows a path, which a label would otherwise read as markup when it holds "<".
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            label->setTextFormat(Qt::PlainText);
        }
    }

    QString text() const { return m_widget->property("text").toString(); }
    void setText(const QString& text) { m_widget->setProperty("text", text); }
    QWidget* widget() const { return m_widget; }

private:
    QWidget* m_widget;
};
