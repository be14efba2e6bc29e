/*
 * Keeps one sink by either of two routes: a cookie in the global interface table, or a direct
 * reference. Hold picks the route, OnThisThread hands out a reference by whichever was taken, and
 * Reset undoes it. A non-null table means that cookie is registered and must be revoked exactly
 * once, so moves carry table and cookie together.
 */
#include "core/SinkReference.h"

#include <utility>

namespace {

bool InMultithreadedApartment()
{
    APTTYPE type = APTTYPE_STA;
    APTTYPEQUALIFIER qualifier = APTTYPEQUALIFIER_NONE;
    return SUCCEEDED(CoGetApartmentType(&type, &qualifier)) && type == APTTYPE_MTA;
}

} // namespace

CSinkReference::CSinkReference(CSinkReference &&other) noexcept
    : table(std::move(other.table)), cookie(std::exchange(other.cookie, 0)), direct(std::move(other.direct))
{
}

CSinkReference &CSinkReference::operator=(CSinkReference &&other) noexcept
{
    if (this != &other) {
        Reset();
        table = std::move(other.table);
        cookie = std::exchange(other.cookie, 0);
        direct = std::move(other.direct);
    }
    return *this;
}

HRESULT CSinkReference::Hold(IWavWriterSink *sink)
{
    Reset();
    ComPtr<IGlobalInterfaceTable> global;
    HRESULT hr = CoCreateInstance(CLSID_StdGlobalInterfaceTable, nullptr, CLSCTX_INPROC_SERVER,
                                  IID_IGlobalInterfaceTable, global.PutVoid());
    // Without COM on this thread the table can't be created, so the sink is kept directly.
    if (hr == CO_E_NOTINITIALIZED) {
        direct.Share(sink);
        return S_OK;
    }
    if (SUCCEEDED(hr))
        hr = global->RegisterInterfaceInGlobal(sink, IID_IWavWriterSink, &cookie);
    if (SUCCEEDED(hr)) {
        table = std::move(global);
        return S_OK;
    }
    // Outside the multithreaded apartment the failure stands; inside it the direct reference
    // serves instead.
    if (!InMultithreadedApartment())
        return hr;
    direct.Share(sink);
    return S_OK;
}

void CSinkReference::Reset()
{
    // Revoking needs the table pointer, so it goes first.
    if (table) {
        table->RevokeInterfaceFromGlobal(cookie);
        table.Reset();
        cookie = 0;
    }
    direct.Reset();
}

HRESULT CSinkReference::OnThisThread(ComPtr<IWavWriterSink> *sink) const
{
    if (!table) {
        sink->Share(direct.Get());
        return S_OK;
    }
    return table->GetInterfaceFromGlobal(cookie, IID_IWavWriterSink, sink->PutVoid());
}
