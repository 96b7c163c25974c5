#pragma once

/// The command shell's delayed expansion turned on for the current user, as a user's registry may turn it on for
/// every cmd.exe, for the life of the object. A value the user set is left as it is.
class DelayedExpansionOn
{
public:
    DelayedExpansionOn();
    ~DelayedExpansionOn();
    DelayedExpansionOn(const DelayedExpansionOn&) = delete;
    DelayedExpansionOn& operator=(const DelayedExpansionOn&) = delete;

    /// Whether every command shell started now reads !NAME! as a variable.
    bool on() const { return m_on; }

private:
    bool m_on = false;
    bool m_made = false;
};
