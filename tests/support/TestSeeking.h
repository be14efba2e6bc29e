// The seeking interfaces of the test source's output pin, CTestSeeking: IMediaSeeking and
// IMediaPosition, which record every call, the method's name and its arguments (pointers as
// addresses), one line a call, and answer each with one result (at first S_OK). Their
// QueryInterface and references are the pin's, which offers them unless told not to.
#pragma once

#include <atomic>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include <windows.h>
#include <dshow.h>

// The methods write nothing through their pointer arguments, even when the answer is S_OK, so a
// caller must not read its output variables afterwards. One set of IUnknown methods serves both
// base interfaces. Settings and records may be used from different threads: the flag and the
// result are atomic, the list has a lock.
class CTestSeeking : public IMediaSeeking, public IMediaPosition {
public:
    // pin: the object these interfaces belong to, without a reference.
    explicit CTestSeeking(IPin *pin) : pin(pin) {}

    // Whether the pin hands these interfaces out.
    bool Offered() const { return offered; }
    // Takes effect at the pin's next QueryInterface; pointers handed out before keep working.
    void SetOffered(bool offers) { offered = offers; }
    // Holds for the seeking and position calls that follow, until set again; a failure code here
    // lets a test see how a caller passes the error on.
    void SetResult(HRESULT answer) { result = answer; }
    // Returns a copy made under the lock, so a test can look through it while further calls are
    // recorded.
    std::vector<std::string> Calls() const
    {
        std::lock_guard<std::mutex> lock(callsLock);
        return calls;
    }

    // IUnknown: the pin's.
    STDMETHODIMP QueryInterface(REFIID riid, void **ppv) override
    {
        // Forwarding keeps COM identity: asked for IUnknown, this object and the pin give the same
        // pointer.
        return pin->QueryInterface(riid, ppv);
    }
    // The pin passes the count on to its filter, so a held seeking interface shows up as a
    // reference on the filter.
    STDMETHODIMP_(ULONG) AddRef() override { return pin->AddRef(); }
    STDMETHODIMP_(ULONG) Release() override { return pin->Release(); }

    // IMediaSeeking
    STDMETHODIMP GetCapabilities(DWORD *p) override { return Answer("GetCapabilities", p); }
    STDMETHODIMP CheckCapabilities(DWORD *p) override { return Answer("CheckCapabilities", p); }
    // The GUID is recorded by its address, not its content, so a test must compare with the very
    // pointer it passed.
    STDMETHODIMP IsFormatSupported(const GUID *p) override
    {
        return Answer("IsFormatSupported", p);
    }
    STDMETHODIMP QueryPreferredFormat(GUID *p) override
    {
        return Answer("QueryPreferredFormat", p);
    }
    STDMETHODIMP GetTimeFormat(GUID *p) override { return Answer("GetTimeFormat", p); }
    STDMETHODIMP IsUsingTimeFormat(const GUID *p) override
    {
        return Answer("IsUsingTimeFormat", p);
    }
    STDMETHODIMP SetTimeFormat(const GUID *p) override { return Answer("SetTimeFormat", p); }
    STDMETHODIMP GetDuration(LONGLONG *p) override { return Answer("GetDuration", p); }
    STDMETHODIMP GetStopPosition(LONGLONG *p) override { return Answer("GetStopPosition", p); }
    STDMETHODIMP GetCurrentPosition(LONGLONG *p) override
    {
        return Answer("GetCurrentPosition", p);
    }
    // Only value is recorded as a number; the other three arguments are addresses.
    STDMETHODIMP ConvertTimeFormat(LONGLONG *target, const GUID *targetFormat, LONGLONG value,
                                   const GUID *sourceFormat) override
    {
        return Answer("ConvertTimeFormat", target, targetFormat, value, sourceFormat);
    }
    // The flags appear in decimal between the addresses: with AM_SEEKING_AbsolutePositioning (1)
    // for the current position and AM_SEEKING_NoPositioning (0) for the stop, the line reads name,
    // address, 1, address, 0. The positions behind the pointers are not recorded.
    STDMETHODIMP SetPositions(LONGLONG *current, DWORD currentFlags, LONGLONG *stop,
                              DWORD stopFlags) override
    {
        return Answer("SetPositions", current, currentFlags, stop, stopFlags);
    }
    STDMETHODIMP GetPositions(LONGLONG *current, LONGLONG *stop) override
    {
        return Answer("GetPositions", current, stop);
    }
    STDMETHODIMP GetAvailable(LONGLONG *earliest, LONGLONG *latest) override
    {
        return Answer("GetAvailable", earliest, latest);
    }
    // Passed by value, so the number itself is in the record: a rate of 1.5 gives "SetRate 1.5".
    STDMETHODIMP SetRate(double rate) override { return Answer("SetRate", rate); }
    STDMETHODIMP GetRate(double *p) override { return Answer("GetRate", p); }
    STDMETHODIMP GetPreroll(LONGLONG *p) override { return Answer("GetPreroll", p); }

    // IDispatch: nothing to dispatch to.
    STDMETHODIMP GetTypeInfoCount(UINT *) override { return E_NOTIMPL; }
    // The IDispatch methods leave no record and ignore SetResult.
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo **) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR *, UINT, LCID, DISPID *) override
    {
        return E_NOTIMPL;
    }
    STDMETHODIMP Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS *, VARIANT *, EXCEPINFO *,
                        UINT *) override
    {
        return E_NOTIMPL;
    }

    // IMediaPosition
    STDMETHODIMP get_Duration(REFTIME *p) override { return Answer("get_Duration", p); }
    // The recorded names keep their prefix, which tells the two interfaces apart:
    // put_CurrentPosition(2.5) gives "put_CurrentPosition 2.5", while GetCurrentPosition belongs
    // to IMediaSeeking.
    STDMETHODIMP put_CurrentPosition(REFTIME t) override
    {
        return Answer("put_CurrentPosition", t);
    }
    STDMETHODIMP get_CurrentPosition(REFTIME *p) override
    {
        return Answer("get_CurrentPosition", p);
    }
    STDMETHODIMP get_StopTime(REFTIME *p) override { return Answer("get_StopTime", p); }
    STDMETHODIMP put_StopTime(REFTIME t) override { return Answer("put_StopTime", t); }
    STDMETHODIMP get_PrerollTime(REFTIME *p) override { return Answer("get_PrerollTime", p); }
    STDMETHODIMP put_PrerollTime(REFTIME t) override { return Answer("put_PrerollTime", t); }
    STDMETHODIMP put_Rate(double rate) override { return Answer("put_Rate", rate); }
    STDMETHODIMP get_Rate(double *p) override { return Answer("get_Rate", p); }
    STDMETHODIMP CanSeekForward(LONG *p) override { return Answer("CanSeekForward", p); }
    STDMETHODIMP CanSeekBackward(LONG *p) override { return Answer("CanSeekBackward", p); }

private:
    // Joins the name and the arguments, in order, with single spaces. The arguments need only be
    // printable by a stream; a call without any would record the bare name.
    template <class... Args>
    HRESULT Answer(const char *method, const Args &...args)
    {
        std::ostringstream call;
        // 17 significant digits tell any two different doubles apart; the price is that 0.1 is
        // recorded as 0.10000000000000001.
        call.precision(17);
        call << method;
        ((call << ' ' << args), ...);
        {
            // The text is finished before the lock is taken, so the lock covers the append alone.
            std::lock_guard<std::mutex> lock(callsLock);
            calls.push_back(call.str());
        }
        return result;
    }

    // No reference is held: the pin contains this object and counts on its filter, so a reference
    // from here would keep the filter's count from ever reaching zero.
    IPin *const pin;
    std::atomic<bool> offered{true};
    std::atomic<HRESULT> result{S_OK};
    mutable std::mutex callsLock;
    std::vector<std::string> calls;
};
