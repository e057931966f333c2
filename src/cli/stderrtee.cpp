#include "cli/stderrtee.h"

#include <QByteArray>

#include <cstdio>
#include <thread>

#include <unistd.h>

namespace vork::cli {

struct StderrTee::State
{
    int saved = -1;
    std::thread copier;
    QByteArray last;
    QByteArray lastOwn; // the last line the tool itself began with "vork "
    bool finished = false;
};

StderrTee::StderrTee() : m_state(std::make_unique<State>())
{
    int ends[2];
    std::fflush(stderr);
    if (::pipe(ends) != 0)
        return;
    m_state->saved = ::dup(STDERR_FILENO);
    if (m_state->saved < 0 || ::dup2(ends[1], STDERR_FILENO) < 0) {
        ::close(ends[0]);
        ::close(ends[1]);
        if (m_state->saved >= 0)
            ::close(m_state->saved);
        m_state->saved = -1;
        return;
    }
    ::close(ends[1]);
    const int in = ends[0];
    const int out = m_state->saved;
    State *state = m_state.get();
    state->copier = std::thread([in, out, state] {
        QByteArray line;
        char buffer[4096];
        for (;;) {
            const ssize_t n = ::read(in, buffer, sizeof buffer);
            if (n <= 0)
                break;
            for (ssize_t done = 0; done < n;) {
                const ssize_t w = ::write(out, buffer + done, size_t(n - done));
                if (w <= 0)
                    break;
                done += w;
            }
            for (ssize_t i = 0; i < n; ++i) {
                if (buffer[i] == '\n') {
                    if (line.startsWith("vork "))
                        state->lastOwn = line;
                    if (!line.trimmed().isEmpty())
                        state->last = line;
                    line.clear();
                } else if (line.size() < 4096) {
                    line.append(buffer[i]);
                }
            }
        }
        if (line.startsWith("vork "))
            state->lastOwn = line;
        if (!line.trimmed().isEmpty())
            state->last = line;
        ::close(in);
    });
}

StderrTee::~StderrTee()
{
    finish();
}

QString StderrTee::finish()
{
    const auto reason = [this] {
        return QString::fromLocal8Bit(m_state->lastOwn.isEmpty() ? m_state->last : m_state->lastOwn).trimmed();
    };
    if (m_state->finished || m_state->saved < 0)
        return reason();
    m_state->finished = true;
    std::fflush(stderr);
    // The pipe's last write end goes: the copier reads to its end and stops.
    ::dup2(m_state->saved, STDERR_FILENO);
    if (m_state->copier.joinable())
        m_state->copier.join();
    ::close(m_state->saved);
    return reason();
}

} // namespace vork::cli
