// The per-frame update: the master fade, the listener, the players' ticks
// and the flush of the frame's voice changes.
#include "audio/amb_emitters.h"
#include "audio/snd_channel.h"
#include "render/render_services.h"

void snd_register_player(SoundManager* m, SoundPlayer* p, u32 pass)
{
    // Players are added at the head, so they tick in reverse order of registration.
    p->pass = pass;
    p->next = m->players;
    m->players = p;
}

void snd_run_players(SoundManager* m, u32 pass)
{
    if (!m || !m->players)
        return;
    for (SoundPlayer* p = m->players; p; p = p->next)
        if ((p->pass != 0) == (pass != 0))
            p->tick(p->player);
    // Voice changes batched by the players reach the library only on pass 0.
    if (pass == 0)
        snd_flush_voices(m);
}

void snd_update()
{
    SoundManager* m = gSoundManager;
    if (!m)
        return;
    amb_update_emitters();
    if (m->fadeStep != 0) {
        i32 level = m->masterLevel + m->fadeStep;
        m->masterLevel = level < 0 ? 0 : level > 4096 ? 4096 : level;
        // The fade stops only when the level lands exactly on the target. From 4096 with step -512
        // toward 0, that takes eight frames.
        if (m->masterLevel == m->fadeTarget)
            m->fadeStep = 0;
    }
    if (gCamera && g3dProvider) {
        VsdListenerAttr& l = m->listener3d;
        l.flags |= VSD_LISTENER_ORIENTATION;
        l.position[0] = gCamera->x;
        l.position[1] = gCamera->y;
        l.position[2] = -gCamera->z;
        const float* row = gViewProj.m[2];
        // The view-projection's third row, negated and normalised, becomes the listener's front
        // vector.
        const float back[3] = {-row[0], -row[1], -row[2]};
        snd_listener_front(back, l.front);
        l.up[0] = 0.0f;
        l.up[1] = 1.0f;
        l.up[2] = 0.0f;
    }
    snd_run_players(m, 0);
}
