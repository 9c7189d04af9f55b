// Multi-channel adapter over the single-channel libresample.
#include "engine/support/resample.h"

#include <libresample.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct MultiResampler {
    int quality;
    int channels;
    double minFactor;
    double maxFactor;
    void **handles;   // one library handle per channel
    float *planarIn;  // channels x inCap
    float *planarOut; // channels x outCap
    int inCap;
    int outCap;
    int fed; // the library handles have seen input since they were opened
};

// Opening a library handle computes its filter table, tens of thousands of terms for the
// high-quality filter, which a sound set paid once per sound and channel. The first handle of a
// quality and factor range is kept as a template that is never fed; every handle is a copy of
// it, which is the same fresh handle for the price of a copy. Sound loads run on the
// pre-caching thread too, hence the lock.
struct Template {
    int highQuality;
    double minFactor;
    double maxFactor;
    void *handle;
};
// A plain array, not destroyed at exit: the tables stay reachable until the process ends.
const int kMaxTemplates = 16; // content at many rates drops the oldest
std::mutex g_TemplatesLock;
Template g_Templates[kMaxTemplates];
int g_TemplateCount = 0;

void *OpenLibraryHandle(int quality, double minFactor, double maxFactor) {
    const int high = quality != 0;
    std::lock_guard<std::mutex> lock(g_TemplatesLock);
    for (int i = 0; i < g_TemplateCount; i++) {
        const Template &t = g_Templates[i];
        if (t.highQuality == high && t.minFactor == minFactor && t.maxFactor == maxFactor)
            return resample_dup(t.handle);
    }
    void *handle = resample_open(high, minFactor, maxFactor);
    if (!handle) return nullptr;
    if (g_TemplateCount == kMaxTemplates) {
        resample_close(g_Templates[0].handle);
        for (int i = 1; i < kMaxTemplates; i++)
            g_Templates[i - 1] = g_Templates[i];
        g_TemplateCount--;
    }
    g_Templates[g_TemplateCount++] = {high, minFactor, maxFactor, handle};
    return resample_dup(handle);
}

void CloseHandles(void **handles, int channels) {
    for (int c = 0; c < channels; c++)
        if (handles[c]) resample_close(handles[c]);
}

// Opens `channels` fresh library handles into `handles`; 1, or 0 with none left open.
int OpenHandles(void **handles, int channels, int quality, double minFactor, double maxFactor) {
    for (int c = 0; c < channels; c++) {
        handles[c] = OpenLibraryHandle(quality, minFactor, maxFactor);
        if (!handles[c]) {
            CloseHandles(handles, c);
            for (int k = 0; k < channels; k++)
                handles[k] = nullptr;
            return 0;
        }
    }
    return 1;
}

} // namespace

void Resample_Init(int, int) {}

void Resample_Deinit(void) {
    std::lock_guard<std::mutex> lock(g_TemplatesLock);
    for (int i = 0; i < g_TemplateCount; i++)
        resample_close(g_Templates[i].handle);
    g_TemplateCount = 0;
}

void *Resample_Open(int quality, int channels, double minFactor, double maxFactor) {
    if (channels < 1 || !(minFactor > 0) || !(maxFactor >= minFactor)) return nullptr;
    MultiResampler *m = static_cast<MultiResampler *>(calloc(1, sizeof(MultiResampler)));
    if (!m) return nullptr;
    m->quality = quality;
    m->channels = channels;
    m->minFactor = minFactor;
    m->maxFactor = maxFactor;
    m->handles = static_cast<void **>(calloc(channels, sizeof(void *)));
    if (!m->handles || !OpenHandles(m->handles, channels, quality, minFactor, maxFactor)) {
        free(m->handles);
        free(m);
        return nullptr;
    }
    return m;
}

int Resample_Reserve(void *handle, int inFrames, int outFrames) {
    MultiResampler *m = static_cast<MultiResampler *>(handle);
    if (!m || inFrames < 0 || outFrames < 0) return 0;
    if (m->channels == 1) return 1; // one channel is processed in place
    if (inFrames > m->inCap) {
        float *p = static_cast<float *>(malloc(sizeof(float) * (size_t)inFrames * m->channels));
        if (!p) return 0;
        free(m->planarIn);
        m->planarIn = p;
        m->inCap = inFrames;
    }
    if (outFrames > m->outCap) {
        float *p = static_cast<float *>(malloc(sizeof(float) * (size_t)outFrames * m->channels));
        if (!p) return 0;
        free(m->planarOut);
        m->planarOut = p;
        m->outCap = outFrames;
    }
    return 1;
}

int Resample_Process(void *handle, double factor, const float *in, int inFrames, int lastFlag, int *inUsed,
                     float *out, int outFrames) {
    MultiResampler *m = static_cast<MultiResampler *>(handle);
    *inUsed = 0;
    if (!m || inFrames < 0 || outFrames < 0) return -1;
    if (factor < m->minFactor || factor > m->maxFactor) return -1;
    m->fed = 1;
    if (m->channels == 1)
        return resample_process(m->handles[0], factor, const_cast<float *>(in), inFrames, lastFlag, inUsed,
                                out, outFrames);
    if (!Resample_Reserve(m, inFrames, outFrames)) return -1;
    const int ch = m->channels;
    for (int c = 0; c < ch; c++) {
        float *dst = m->planarIn + (size_t)c * m->inCap;
        const float *src = in + c;
        for (int i = 0; i < inFrames; i++)
            dst[i] = src[(size_t)i * ch];
    }
    int produced = -1, used = -1;
    for (int c = 0; c < ch; c++) {
        int u = 0;
        int o = resample_process(m->handles[c], factor, m->planarIn + (size_t)c * m->inCap, inFrames,
                                 lastFlag, &u, m->planarOut + (size_t)c * m->outCap, outFrames);
        if (o < 0) return -1;
        // Every handle saw the same counts, so every handle must answer alike;
        // anything else would put the channels out of step.
        if (c > 0 && (o != produced || u != used)) return -1;
        produced = o;
        used = u;
    }
    for (int c = 0; c < ch; c++) {
        const float *src = m->planarOut + (size_t)c * m->outCap;
        float *dst = out + c;
        for (int i = 0; i < produced; i++)
            dst[(size_t)i * ch] = src[i];
    }
    *inUsed = used;
    return produced;
}

int Resample_Reset(void *handle) {
    MultiResampler *m = static_cast<MultiResampler *>(handle);
    if (!m) return 0;
    // Handles that have seen nothing are as they were opened (a stream is reset before it
    // plays, and every copy of the filter tables costs its size).
    if (!m->fed) return 1;
    void **fresh = static_cast<void **>(calloc(m->channels, sizeof(void *)));
    if (!fresh) return 0;
    if (!OpenHandles(fresh, m->channels, m->quality, m->minFactor, m->maxFactor)) {
        free(fresh);
        return 0;
    }
    CloseHandles(m->handles, m->channels);
    free(m->handles);
    m->handles = fresh;
    m->fed = 0;
    return 1;
}

void Resample_Close(void *handle) {
    MultiResampler *m = static_cast<MultiResampler *>(handle);
    if (!m) return;
    CloseHandles(m->handles, m->channels);
    free(m->handles);
    free(m->planarIn);
    free(m->planarOut);
    free(m);
}
