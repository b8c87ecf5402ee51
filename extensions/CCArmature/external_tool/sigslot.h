// Signals and slots: a signal calls, in order of connection, member functions of receiver objects
// (`has_slots`) with its arguments. Signals and receivers know each other, so that whichever dies
// first cuts the connections between them. Each object guards its own lists with a POSIX mutex of
// default attributes; an emission holds the signal's mutex throughout.
//
// A receiver called by an emission may connect to, disconnect from or destroy receivers of the
// signal that calls it (a movement handler that replays or drops its armature does): such changes
// from the emitting thread do not lock again, and connections cut meanwhile are not called and are
// deleted when the emission ends. Destroying the emitting signal itself is its owner's to prevent.
#ifndef FENNEC_EXTENSIONS_CCARMATURE_EXTERNAL_TOOL_SIGSLOT_H
#define FENNEC_EXTENSIONS_CCARMATURE_EXTERNAL_TOOL_SIGSLOT_H

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

namespace sigslot {

// One mutex per object, not recursive.
class multi_threaded_local
{
public:
    multi_threaded_local() { pthread_mutex_init(&m_mutex, nullptr); }
    // A copy gets a mutex of its own.
    multi_threaded_local(const multi_threaded_local&) { pthread_mutex_init(&m_mutex, nullptr); }
    multi_threaded_local& operator=(const multi_threaded_local&) { return *this; }
    virtual ~multi_threaded_local() { pthread_mutex_destroy(&m_mutex); }

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }

private:
    pthread_mutex_t m_mutex;
};

template <class mt_policy>
class lock_block
{
public:
    explicit lock_block(mt_policy* mutex) : m_mutex(mutex) { m_mutex->lock(); }
    ~lock_block() { m_mutex->unlock(); }
    lock_block(const lock_block&) = delete;
    lock_block& operator=(const lock_block&) = delete;

private:
    mt_policy* m_mutex;
};

template <class mt_policy>
class has_slots;

template <class mt_policy>
class _signal_base : public mt_policy
{
public:
    virtual ~_signal_base() {}
    virtual void slot_disconnect(has_slots<mt_policy>* pslot) = 0;
    virtual void slot_duplicate(const has_slots<mt_policy>* poldslot, has_slots<mt_policy>* pnewslot) = 0;
};

// The receiver base: the signals it is connected to, each once.
template <class mt_policy = multi_threaded_local>
class has_slots : public mt_policy
{
public:
    has_slots() {}

    // A copied receiver is connected wherever the original is.
    has_slots(const has_slots& other) : mt_policy(other)
    {
        lock_block<mt_policy> lock(this);
        for (_signal_base<mt_policy>* sender : other.m_senders) {
            sender->slot_duplicate(&other, this);
            m_senders.insert(sender);
        }
    }

    has_slots& operator=(const has_slots&) = delete;

    virtual ~has_slots() { disconnect_all(); }

    void signal_connect(_signal_base<mt_policy>* sender)
    {
        lock_block<mt_policy> lock(this);
        m_senders.insert(sender);
    }

    void signal_disconnect(_signal_base<mt_policy>* sender)
    {
        lock_block<mt_policy> lock(this);
        m_senders.erase(sender);
    }

    void disconnect_all()
    {
        lock_block<mt_policy> lock(this);
        for (_signal_base<mt_policy>* sender : m_senders)
            sender->slot_disconnect(this);
        m_senders.clear();
    }

private:
    std::set<_signal_base<mt_policy>*> m_senders;
};

template <class mt_policy, class... Args>
class _connection_base
{
public:
    virtual ~_connection_base() {}
    virtual has_slots<mt_policy>* getdest() const = 0;
    virtual void emit(Args... args) = 0;
    virtual _connection_base* duplicate(has_slots<mt_policy>* newtarget) const = 0;
};

template <class dest_type, class mt_policy, class... Args>
class _connection : public _connection_base<mt_policy, Args...>
{
public:
    _connection(has_slots<mt_policy>* object, void (dest_type::*memfun)(Args...)) : m_pobject(object), m_pmemfun(memfun) {}

    has_slots<mt_policy>* getdest() const override { return m_pobject; }
    void emit(Args... args) override { (static_cast<dest_type*>(m_pobject)->*m_pmemfun)(args...); }
    // The new receiver may still be under construction (a copy being made): it is only taken as
    // its receiver type when called.
    _connection_base<mt_policy, Args...>* duplicate(has_slots<mt_policy>* newtarget) const override
    {
        return new _connection(newtarget, m_pmemfun);
    }

private:
    has_slots<mt_policy>* m_pobject;
    void (dest_type::*m_pmemfun)(Args...);
};

template <class mt_policy, class... Args>
class _signal : public _signal_base<mt_policy>
{
    typedef _connection_base<mt_policy, Args...> connection;

public:
    _signal() : m_emitting(false), m_emitter() {}
    _signal(const _signal&) = delete;
    _signal& operator=(const _signal&) = delete;
    ~_signal() override { disconnect_all(); }

    template <class dest_type>
    void connect(dest_type* pclass, void (dest_type::*pmemfun)(Args...))
    {
        {
            Guard guard(this);
            m_connected.emplace_back(new _connection<dest_type, mt_policy, Args...>(pclass, pmemfun));
        }
        pclass->signal_connect(this);
    }

    // Calls every connection in order of connecting. Connections made meanwhile wait for the next
    // emission.
    void emit(Args... args)
    {
        Guard guard(this);
        const bool outermost = !m_emitting;
        if (outermost) {
            m_emitter = pthread_self();
            m_emitting = true;
        }
        const size_t count = m_connected.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_connected[i])
                m_connected[i]->emit(args...);
        }
        if (outermost) {
            m_emitting = false;
            dropCutConnections();
        }
    }

    void operator()(Args... args) { emit(args...); }

    void disconnect_all()
    {
        std::vector<has_slots<mt_policy>*> receivers;
        {
            Guard guard(this);
            for (std::unique_ptr<connection>& c : m_connected) {
                if (c) {
                    receivers.push_back(c->getdest());
                    c.reset();
                }
            }
            dropCutConnections();
        }
        for (has_slots<mt_policy>* receiver : receivers)
            receiver->signal_disconnect(this);
    }

    void disconnect(has_slots<mt_policy>* pclass)
    {
        if (cut(pclass))
            pclass->signal_disconnect(this);
    }

    void slot_disconnect(has_slots<mt_policy>* pslot) override { cut(pslot); }

    void slot_duplicate(const has_slots<mt_policy>* oldtarget, has_slots<mt_policy>* newtarget) override
    {
        Guard guard(this);
        const size_t count = m_connected.size();
        for (size_t i = 0; i < count; ++i) {
            if (m_connected[i] && m_connected[i]->getdest() == oldtarget)
                m_connected.emplace_back(m_connected[i]->duplicate(newtarget));
        }
    }

    // Live connections, for the curious.
    size_t connectionCount()
    {
        Guard guard(this);
        return static_cast<size_t>(std::count_if(m_connected.begin(), m_connected.end(),
                                                 [](const std::unique_ptr<connection>& c) { return c != nullptr; }));
    }

private:
    // Locks unless this thread is inside this signal's emission, which holds the lock already.
    class Guard
    {
    public:
        explicit Guard(_signal* signal) : m_signal(signal), m_locked(!signal->emittingHere())
        {
            if (m_locked)
                m_signal->lock();
        }
        ~Guard()
        {
            if (m_locked)
                m_signal->unlock();
        }
        Guard(const Guard&) = delete;
        Guard& operator=(const Guard&) = delete;

    private:
        _signal* m_signal;
        bool m_locked;
    };

    bool emittingHere() const { return m_emitting && pthread_equal(m_emitter, pthread_self()); }

    // Cuts every connection to the receiver; true when there was one.
    bool cut(has_slots<mt_policy>* receiver)
    {
        Guard guard(this);
        bool found = false;
        for (std::unique_ptr<connection>& c : m_connected) {
            if (c && c->getdest() == receiver) {
                c.reset();
                found = true;
            }
        }
        dropCutConnections();
        return found;
    }

    // During an emission the slots stay, so that the emission's indices hold.
    void dropCutConnections()
    {
        if (m_emitting)
            return;
        m_connected.erase(std::remove(m_connected.begin(), m_connected.end(), nullptr), m_connected.end());
    }

    std::vector<std::unique_ptr<connection>> m_connected;
    std::atomic<bool> m_emitting;
    pthread_t m_emitter;
};

template <class arg1_type, class arg2_type, class mt_policy = multi_threaded_local>
class signal2 : public _signal<mt_policy, arg1_type, arg2_type>
{
};

template <class arg1_type, class arg2_type, class arg3_type, class mt_policy = multi_threaded_local>
class signal3 : public _signal<mt_policy, arg1_type, arg2_type, arg3_type>
{
};

} // namespace sigslot

#endif
