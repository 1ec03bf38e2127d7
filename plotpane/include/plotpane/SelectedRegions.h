// The selection of an overlay handler as hosts read it: the selected
// objects in the order they were added. The handler owns the container;
// the container never owns the objects.
#pragma once

#include <vector>

#ifndef PLOTPANE_EXPORT
#define PLOTPANE_EXPORT
#endif

class TTarvineOverlayObject;

// Hosts call these through the pointer the handler hands out, so their
// order is fixed.
class ISelectedRegions {
public:
    virtual int GetSelectedCount() = 0;
    // Null for an index outside 0 .. count - 1.
    virtual TTarvineOverlayObject* GetSelectedRegion(int index) = 0;
    virtual bool IsRegionSelected(TTarvineOverlayObject* region) = 0;
    virtual void ClearSelection() = 0;
    // Appends even an object already there; false for null.
    virtual bool AddRegion(TTarvineOverlayObject* region) = 0;
    // Removes every entry equal to the object; false for null.
    virtual bool RemoveRegion(TTarvineOverlayObject* region) = 0;

protected:
    ~ISelectedRegions() = default;
};

class PLOTPANE_EXPORT TSelectedRegionContainer : public ISelectedRegions {
public:
    TSelectedRegionContainer();
    virtual ~TSelectedRegionContainer();
    int GetSelectedCount() override;
    TTarvineOverlayObject* GetSelectedRegion(int index) override;
    bool IsRegionSelected(TTarvineOverlayObject* region) override;
    void ClearSelection() override;
    bool AddRegion(TTarvineOverlayObject* region) override;
    bool RemoveRegion(TTarvineOverlayObject* region) override;

private:
    std::vector<TTarvineOverlayObject*> Entries;
};
