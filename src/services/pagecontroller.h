#pragma once

#include <QString>

#include <cstring>

namespace vork {

// A page of the main window, known by its caption. Each feature declares its own
// page next to its controller; the window's page list puts them in order.
class Page
{
public:
    constexpr Page() = default;
    constexpr explicit Page(const char *caption) : m_caption(caption) {}

    bool isNull() const { return !m_caption || !*m_caption; }
    QString caption() const { return QString::fromLatin1(m_caption ? m_caption : ""); }

    friend bool operator==(Page a, Page b)
    {
        return std::strcmp(a.m_caption ? a.m_caption : "", b.m_caption ? b.m_caption : "") == 0;
    }

private:
    const char *m_caption = nullptr;
};

namespace pages {
// The home page: the unit list is rebuilt whenever it shows again.
inline constexpr Page discover{"DISCOVER"};
} // namespace pages

// What a page's feature tells the page rules. Every method has a quiet default,
// so a page overrides only what it needs.
class PageController
{
public:
    virtual ~PageController() = default;
    virtual Page page() const = 0;

    // A change from one page to another is about to happen anywhere; false refuses
    // it (the controller tells the operator why).
    virtual bool allowsChange(Page from, Page to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
        return true;
    }
    // A running operation of this page keeps the page showing.
    virtual bool holdsPage() const { return false; }
    // Why the program may not close now (a running operation), or empty.
    virtual QString closeRefusal() const { return {}; }
    // Work a close would cut short ("A history retrieval is running."), or empty: the operator is asked.
    virtual QString runningWork() const { return {}; }
    // Every page hears of every change, before the new page's mode is entered.
    virtual void pageChanged(Page from, Page to)
    {
        Q_UNUSED(from);
        Q_UNUSED(to);
    }
    // This page was left while there is a current unit.
    virtual void left(Page to) { Q_UNUSED(to); }
    // This page was opened (or opened again for a new current unit).
    virtual void entered(Page from) { Q_UNUSED(from); }
    // The current unit's connection is about to close while this page shows: leave its mode.
    virtual void closingUnit() {}
};

} // namespace vork
