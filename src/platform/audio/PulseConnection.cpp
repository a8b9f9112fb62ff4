// The connection attempt: context connect, then the server's default sink asked for, then ready;
// the deadline and any failure on the way end it as Failed.
#include "platform/audio/PulseConnection.h"

#include <utility>

namespace quelton {

PulseConnection::PulseConnection(const PulseMainloop& mainloop, pa_usec_t deadline, bool sharedMemory,
                                 std::function<void()> changed)
    : m_changed(std::move(changed)), m_deadline(mainloop, [this] {
          if (m_state == State::Connecting)
              fail("the sound server does not answer");
      })
{
    pa_proplist* properties = pulse().proplist_new();
    if (properties != nullptr && !sharedMemory)
        pulse().proplist_sets(properties, PA_PROP_CONTEXT_FORCE_DISABLE_SHM, "yes");
    m_context = pulse().context_new_with_proplist(mainloop.api(), "Quelton", properties);
    if (properties != nullptr)
        pulse().proplist_free(properties);
    if (m_context == nullptr) {
        m_state = State::Failed;
        m_reason = "the sound library cannot start";
        return;
    }
    pulse().context_set_state_callback(m_context, &PulseConnection::contextStateChanged, this);
    // libpulse may tell a failure from within the connect call; the owner reads it from the
    // state once this constructor returns.
    m_constructing = true;
    const bool connecting = pulse().context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
    m_constructing = false;
    if (!connecting) {
        m_state = State::Failed;
        m_reason = pulse().strerror(pulse().context_errno(m_context));
        return;
    }
    if (m_state == State::Connecting)
        m_deadline.arm(deadline);
}

PulseConnection::~PulseConnection()
{
    m_deadline.disarm();
    if (m_serverInfo != nullptr) {
        // Cancelling keeps serverInfoArrived from being called later with a pointer to this
        // destroyed object.
        pulse().operation_cancel(m_serverInfo);
        pulse().operation_unref(m_serverInfo);
    }
    if (m_context != nullptr) {
        // Cleared before the disconnect, which ends the context: the callback would take that for
        // a failure and call m_changed during destruction.
        pulse().context_set_state_callback(m_context, nullptr, nullptr);
        pulse().context_disconnect(m_context);
        pulse().context_unref(m_context);
    }
}

void PulseConnection::contextStateChanged(pa_context* context, void* data)
{
    auto* self = static_cast<PulseConnection*>(data);
    if (self->m_state == State::Failed)
        return;
    const pa_context_state_t state = pulse().context_get_state(context);
    // Authorizing only means the socket took the connection; a server stopped in its tracks
    // does that too. It has answered once it asks for the client's name.
    if (state == PA_CONTEXT_SETTING_NAME || state == PA_CONTEXT_READY)
        self->m_answered = true;
    if (state == PA_CONTEXT_READY && self->m_serverInfo == nullptr && self->m_state == State::Connecting) {
        // A server without a default sink has nothing to play on.
        self->m_serverInfo = pulse().context_get_server_info(context, &PulseConnection::serverInfoArrived, self);
        if (self->m_serverInfo == nullptr)
            self->fail(pulse().strerror(pulse().context_errno(context)));
    } else if (!PA_CONTEXT_IS_GOOD(state)) {
        self->fail(self->m_wasReady ? "the connection to the sound server was lost"
                                    : pulse().strerror(pulse().context_errno(context)));
    }
}

void PulseConnection::serverInfoArrived(pa_context*, const pa_server_info* info, void* data)
{
    auto* self = static_cast<PulseConnection*>(data);
    // The reply has come, so the reference is dropped and the pointer nulled; the destructor then
    // has no operation left to cancel.
    if (self->m_serverInfo != nullptr)
        pulse().operation_unref(std::exchange(self->m_serverInfo, nullptr));
    if (self->m_state != State::Connecting)
        return;
    if (info == nullptr || info->default_sink_name == nullptr || *info->default_sink_name == '\0') {
        self->fail("the sound server has no output device");
        return;
    }
    self->m_deadline.disarm();
    self->m_state = State::Ready;
    self->m_wasReady = true;
    if (!self->m_constructing)
        self->m_changed();
}

void PulseConnection::fail(std::string reason)
{
    // Does nothing when the deadline itself led here, since PulseTimer clears its event before
    // calling the handler. State and reason are set before m_changed, so the owner can read both
    // from inside it.
    m_deadline.disarm();
    m_state = State::Failed;
    m_reason = std::move(reason);
    if (!m_constructing)
        m_changed();
}

} // namespace quelton
