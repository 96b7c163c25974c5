#pragma once

#include "installer_ui/FailureMessageLabel.h"

/// What the failure line draws, for tests; the installer itself never asks.
class FailureMessageLabelTestApi
{
public:
    explicit FailureMessageLabelTestApi(const FailureMessageLabel& label)
        : m_label(label)
    {
    }

    /// The lines drawn at the label's present size.
    QStringList displayed_lines() const { return m_label.displayed_lines(); }
    /// The spelt-out parts of the text, in order, as they are marked.
    QStringList spelt_parts() const { return m_label.spelt_parts(); }
    /// The whole text that the pointer resting on the label shows, or empty when the label shows all of it.
    QString hover_text() const { return m_label.hover_text(); }
    /// The window that shows the hover text; null until it has first been shown.
    QWidget* hover_window() const { return m_label.hover_window(); }
    /// The lines that the hover window draws.
    QStringList hover_lines() const { return m_label.hover_lines(); }

private:
    const FailureMessageLabel& m_label;
};

/// The test view of a failure line.
inline FailureMessageLabelTestApi drawn(const FailureMessageLabel& label)
{
    return FailureMessageLabelTestApi(label);
}
