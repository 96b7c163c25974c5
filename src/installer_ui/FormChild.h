#pragma once

#include <QObject>
#include <QString>

#include <stdexcept>
#include <string>

/// The form object named `name` under `root`, of kind T; a form file without it is a broken install,
/// so the error names the object and the form rather than leaving a null pointer to crash on later.
template <typename T>
T* form_child(QObject* root, const char* name, const char* form)
{
    T* child = root->findChild<T*>(QString::fromLatin1(name));
    if (child == nullptr) {
        throw std::runtime_error(std::string("the ") + form + " form has no object \"" + name
                                 + "\" of the kind the installer needs");
    }
    return child;
}

/// Like form_child, for an object that the form may give either of two kinds.
template <typename A, typename B>
QWidget* form_child(QObject* root, const char* name, const char* form)
{
    if (A* child = root->findChild<A*>(QString::fromLatin1(name))) {
        return child;
    }
    return form_child<B>(root, name, form);
}
