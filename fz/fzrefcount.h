// Intrusive reference count under every long-lived object of the program.
#ifndef PAGREL_FZ_FZREFCOUNT_H
#define PAGREL_FZ_FZREFCOUNT_H

class FZRefCounted {
public:
    FZRefCounted() : refCount(1) {}
    virtual ~FZRefCounted() {}

    void retain() { ++refCount; }
    void release() {
        --refCount;
        tidy();
    }
    int getRefCount() const { return refCount; }

    // Deletes the object when the count is exactly 0; a count that went negative never deletes.
    void tidy() {
        if (refCount == 0) delete this;
    }

private:
    int refCount;
};

#endif
