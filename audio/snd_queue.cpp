// Intrusive lists and the delta-time event queues of the players.
#include "audio/snd_manager.h"

void snd_list_link(SndLink* node, SndLink** head)
{
    node->next = *head;
    if (*head)
        (*head)->pprev = &node->next;
    *head = node;
    node->pprev = head;
}

void snd_list_unlink(SndLink* node)
{
    if (node->pprev)
        *node->pprev = node->next;
    if (node->next)
        node->next->pprev = node->pprev;
    node->next = nullptr;
    node->pprev = nullptr;
}

namespace {
SoundEvent* event_of(SndLink* link)
{
    return reinterpret_cast<SoundEvent*>(link);
}

// Unlinks a pending node, handing its delay to the node after it so that
// the others keep their times.
void remove_pending(SoundEventQueue* q, SoundEvent* e)
{
    // The next node takes over the removed delay, which keeps its due time. With deltas 5 then 3,
    // removing the first leaves 8.
    if (SndLink* next = e->link.next)
        event_of(next)->delay += e->delay;
    snd_list_unlink(&e->link);
    snd_list_link(&e->link, &q->free);
    --q->count;
}
}

void snd_queue_init(SoundEventQueue* q, SoundEvent* nodes, u32 count)
{
    q->free = nullptr;
    q->pending = nullptr;
    q->nodes = nodes;
    q->count = 0;
    // Walking backwards while linking at the head leaves nodes[0] first on the free list.
    for (u32 i = count; i-- > 0;) {
        nodes[i] = SoundEvent{};
        snd_list_link(&nodes[i].link, &q->free);
    }
}

void snd_queue_insert(SoundEventQueue* q, const SoundEventRecord* e, u32 delay)
{
    SndLink* link = q->free;
    if (!link)
        return; // full: the event is dropped
    snd_list_unlink(link);
    SoundEvent* node = event_of(link);
    node->event = *e;
    SndLink** at = &q->pending;
    // Deltas are walked until a later event is found. With pending deltas 4, 6 and a new delay 7,
    // the walk passes 4 (leaving 3), then cuts 6 to 3, giving 4, 3, 3. Equal times go after the
    // existing event, so ties keep posting order.
    while (*at) {
        SoundEvent* other = event_of(*at);
        if (other->delay > delay) {
            other->delay -= delay;
            break;
        }
        delay -= other->delay;
        at = &(*at)->next;
    }
    node->delay = delay;
    node->link.next = *at;
    node->link.pprev = at;
    if (*at)
        (*at)->pprev = &node->link.next;
    *at = &node->link;
    ++q->count;
}

void snd_queue_post(SoundEventQueue* q, u16 code, void* target, u32 value)
{
    SoundEventRecord e{code, value, 0, target};
    // A zero delay lands after the leading events already due now and before all later ones.
    snd_queue_insert(q, &e, 0);
}

u32 snd_queue_pop(SoundEventQueue* q, SoundEventRecord* out)
{
    SndLink* link = q->pending;
    // An empty queue returns 0 and leaves out untouched. A caller needs the queue's count to tell
    // this apart from an event that is due now.
    if (!link)
        return 0;
    SoundEvent* e = event_of(link);
    *out = e->event;
    u32 delay = e->delay;
    snd_list_unlink(link);
    snd_list_link(link, &q->free);
    --q->count;
    return delay;
}

void snd_queue_remove_target(SoundEventQueue* q, const void* target)
{
    SndLink* link = q->pending;
    while (link) {
        // The next link is read first because removal moves the node onto the free list.
        SndLink* next = link->next;
        if (event_of(link)->event.target == target)
            remove_pending(q, event_of(link));
        link = next;
    }
}

i32 snd_queue_last_of(const SoundEventQueue* q, const void* target, u32 codes)
{
    i32 last = -1;
    for (SndLink* link = q->pending; link; link = link->next) {
        const SoundEventRecord& e = event_of(link)->event;
        // Codes of 32 or more can never match. The scan runs in due order, so the last match is
        // the latest one due.
        if (e.target == target && e.code < 32 && (codes >> e.code & 1))
            last = e.code;
    }
    return last;
}

void snd_queue_clear(SoundEventQueue* q)
{
    while (q->pending) {
        SndLink* link = q->pending;
        snd_list_unlink(link);
        snd_list_link(link, &q->free);
    }
    q->count = 0;
}
