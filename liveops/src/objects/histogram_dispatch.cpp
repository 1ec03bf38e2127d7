// The Histogram object's IDispatch side: one table of IHistogram's twenty
// members in the interface's order, each calling the member of the
// interface, so that a late-bound client reaches the same code.
#include "dispatch_makers.h"
#include "histogram.h"

namespace liveops {

namespace {

using comlite::DispatchMember;
using comlite::MemberKind;

using Impl = THistogramImpl;

// Builds the put entry of a property that holds a double. The lambda reads dblVal without looking
// at vt, so the VT_R8 declared for the argument and the field read must change together. The
// member pointer is captured by value because the parameter is gone when the entry runs; the
// object is captured by reference and must outlive the entry.
DispatchMember Put(DISPID id, const char* name, const char* argument, HRESULT (Impl::*put)(double),
                   Impl& o) {
    return {
        id, name, MemberKind::PropertyPut, {{argument, VT_R8}}, [&o, put](VARIANT* args, VARIANT*) {
            return (o.*put)(args[0].dblVal);
        }};
}

// A statistic: a method whose only argument is its result.
DispatchMember Statistic(DISPID id, const char* name, HRESULT (Impl::*get)(double*), Impl& o) {
    // Passing MemberKind::Method makes these entries methods; the property getters in the table
    // leave that argument at its default.
    return Getter<double, VT_R8>(id, name, get, o, MemberKind::Method);
}

// A property's get and put share one dispatch identifier and name, and only the MemberKind tells
// them apart, so both entries of a pair must keep the same identifier.
std::vector<DispatchMember> HistogramMembers(Impl& o) {
    return {
        Getter<double, VT_R8>(kDispidMinBin, "MinBin", &Impl::get_MinBin, o),
        Put(kDispidMinBin, "MinBin", "minBucket", &Impl::put_MinBin, o),
        Getter<double, VT_R8>(kDispidMaxBin, "MaxBin", &Impl::get_MaxBin, o),
        Put(kDispidMaxBin, "MaxBin", "maxBucket", &Impl::put_MaxBin, o),
        Getter<double, VT_R8>(kDispidBinSize, "BinSize", &Impl::get_BinSize, o),
        Put(kDispidBinSize, "BinSize", "bucket", &Impl::put_BinSize, o),
        Getter<ZQ_ImageHandle, VT_UI4>(kDispidHistogramImage, "Image", &Impl::get_Image, o),
        {kDispidHistogramImage,
         "Image",
         MemberKind::PropertyPut,
         {{"hImage", VT_UI4}},
         [&o](VARIANT* args, VARIANT*) { return o.put_Image(args[0].ulVal); }},
        Getter<LONG, VT_I4>(kDispidHistogramImageIndex, "ImageIndex", &Impl::get_ImageIndex, o),
        {kDispidHistogramImageIndex,
         "ImageIndex",
         MemberKind::PropertyPut,
         {Long("index")},
         [&o](VARIANT* args, VARIANT*) { return o.put_ImageIndex(args[0].lVal); }},
        {kDispidHistogramSetRoi,
         "SetRoi",
         MemberKind::Method,
         {Long("left"), Long("top"), Long("right"), Long("bottom")},
         [&o](VARIANT* args, VARIANT*) {
             // args runs in the order of the names declared above, left first, not in the reversed
             // order of a raw IDispatch argument array.
             return o.SetRoi(args[0].lVal, args[1].lVal, args[2].lVal, args[3].lVal);
         }},
        {kDispidHistogramGetRoi,
         "GetRoi",
         MemberKind::Method,
         {{"left"}, {"top"}, {"right"}, {"bottom"}},
         [&o](VARIANT* args, VARIANT*) {
             // The four arguments are declared without a type because each is a reference to write
             // through: LongReference takes the whole VARIANT and yields the LONG pointer that
             // GetRoi fills. The result VARIANT stays unused.
             return o.GetRoi(LongReference(args[0]), LongReference(args[1]), LongReference(args[2]),
                             LongReference(args[3]));
         }},
        Statistic(kDispidMean, "Mean", &Impl::Mean, o),
        Statistic(kDispidMode, "Mode", &Impl::Mode, o),
        Statistic(kDispidMin, "Min", &Impl::Min, o),
        Statistic(kDispidMax, "Max", &Impl::Max, o),
        Statistic(kDispidVariance, "Variance", &Impl::Variance, o),
        Getter<LONG, VT_I4>(kDispidSamples, "Samples", &Impl::get_Samples, o),
        {kDispidPercentile,
         "Percentile",
         MemberKind::Method,
         {{"Percentile", VT_R8}},
         [&o](VARIANT* args, VARIANT* result) {
             // Starts at 0 because the result is filled in whatever hr says, so a call that fails
             // before storing a bin still hands back a defined number.
             double bin = 0;
             const HRESULT hr = o.Percentile(args[0].dblVal, &bin);
             result->vt = VT_R8;
             result->dblVal = bin;
             return hr;
         }},
        {kDispidCumulativeSamples,
         "CumulativeSamples",
         MemberKind::Method,
         {{"Min", VT_R8}, {"Max", VT_R8}},
         [&o](VARIANT* args, VARIANT* result) {
             LONG samples = 0;
             // The lower bound comes first here, while THistogram::CumulativeCount takes the upper
             // one first; swapping two doubles would compile without complaint.
             const HRESULT hr = o.CumulativeSamples(args[0].dblVal, args[1].dblVal, &samples);
             result->vt = VT_I4;
             result->lVal = samples;
             return hr;
         }},
    };
}

} // namespace

// Each call builds a new table whose entries refer to this object, so a copy of the table must not
// be used after the object is gone.
std::vector<DispatchMember> THistogramImpl::DispatchMembers() {
    return HistogramMembers(*this);
}

} // namespace liveops
