/*
 * Answers which interfaces the host object has, by turning a requested IID into a pointer to the
 * matching base.
 */
#include "host_object.h"

namespace addinhost {

void* TMMImageHandlerImpl::FindInterface(const IID& iid) {
    // The result travels as void*, which carries no type to adjust by later, so each branch must
    // cast to exactly the interface its IID names. The list is written by hand: an interface added
    // to the method table needs its own branch here.
    if (iid == IID_IMMImageHandler)
        return static_cast<IMMImageHandler*>(this);
    if (iid == IID_IZQAcquisition)
        return static_cast<IZQAcquisition*>(this);
    if (iid == IID_IZQMMImageHandler)
        return static_cast<IZQMMImageHandler*>(this);
    if (iid == IID_IZQMMImageRegion)
        return static_cast<IZQMMImageRegion*>(this);
    if (iid == IID_IZQQCState)
        return static_cast<IZQQCState*>(this);
    if (iid == IID_IZQSelectionTools)
        return static_cast<IZQSelectionTools*>(this);
    if (iid == IID_IZQStage)
        return static_cast<IZQStage*>(this);
    if (iid == IID_IZQWizard)
        return static_cast<IZQWizard*>(this);
    if (iid == IID_IZQInfo)
        return static_cast<IZQInfo*>(this);
    if (iid == IID_IZQProtocol)
        return static_cast<IZQProtocol*>(this);
    if (iid == IID_IZQPhotoBleachCalibrationInterface)
        return static_cast<IZQPhotoBleachCalibrationInterface*>(this);
    if (iid == IID_IZQDeviceInterface)
        return static_cast<IZQDeviceInterface*>(this);
    if (iid == IID_IZQInterfaceLookup)
        return static_cast<IZQInterfaceLookup*>(this);
    if (iid == IID_IZQPhotoBleachSequence)
        return static_cast<IZQPhotoBleachSequence*>(this);
    // IUnknown and IDispatch have no branch above and end here too.
    return nullptr;
}

} // namespace addinhost
