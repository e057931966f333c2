#pragma once

#include "core/pinger.h"

#include <QString>

#include <functional>
#include <utility>

namespace vork {

// Every host answers, or none while answer is false; counts the checks.
class Reachable : public Pinger
{
public:
    bool ping(const QString &, int, bool) override
    {
        ++pings;
        return answer;
    }
    bool answer = true;
    int pings = 0;
};

// Answers whatever the test's function says, attempt by attempt.
class ScriptedPinger : public Pinger
{
public:
    explicit ScriptedPinger(std::function<bool()> answer) : m_answer(std::move(answer)) {}
    bool ping(const QString &, int, bool) override { return m_answer(); }

private:
    std::function<bool()> m_answer;
};

// A host answers while a simulated unit on it is up. Fleet: anything with size(),
// server(i).unit().address and server(i).isDown() (the simulator's fleet).
template <class Fleet>
class FleetPinger : public Pinger
{
public:
    explicit FleetPinger(Fleet &fleet) : m_fleet(fleet) {}
    bool ping(const QString &host, int, bool) override
    {
        ++pings;
        for (int i = 0; i < m_fleet.size(); ++i)
            if (m_fleet.server(i).unit().address.toString() == host)
                return !m_fleet.server(i).isDown();
        return false;
    }
    int pings = 0;

private:
    Fleet &m_fleet;
};

} // namespace vork
