/*
 * Gives emitters, affectors and renderers one creation interface each, so that code holding a
 * factory can make an object without knowing its class. A single template supplies the built-in
 * factories: its second argument picks the specialisation with the matching create method, and its
 * first is the class to make. The aliases at the end bind each built-in class to its factory. A
 * factory stores only its type name, and it keeps no hold on the objects it makes.
 */
#pragma once
// Factories that make emitters, affectors and renderers by type name; the
// data manager keeps one per registered type.
#include <string>

// Pointers to these classes are all the interfaces need, so their full definitions are not pulled
// in here.
class CCParticleAffector;
class CCParticleEmitter;
class CCParticleRenderer;
class CCParticleTechnique;

class CCParticleEmitterFactory {
public:
    // Virtual, so that a factory can be deleted through a pointer to this interface.
    virtual ~CCParticleEmitterFactory() = default;
    virtual std::string GetType() const = 0;
    // Returns a raw pointer; the built-in versions allocate with new, so the caller must take
    // ownership.
    virtual CCParticleEmitter* CreateEmitter(CCParticleTechnique* technique) = 0;
};

class CCParticleAffectorFactory {
public:
    virtual ~CCParticleAffectorFactory() = default;
    virtual std::string GetType() const = 0;
    virtual CCParticleAffector* CreateAffector(CCParticleTechnique* technique) = 0;
};

class CCParticleRendererFactory {
public:
    virtual ~CCParticleRendererFactory() = default;
    virtual std::string GetType() const = 0;
    virtual CCParticleRenderer* CreateRenderer(CCParticleTechnique* technique) = 0;
};

// The built-in factory of kind T under a type name.
template <class T, class Base>
class CCBuiltInFactory;

// The general template is declared but not defined, so a Base other than the three interfaces
// fails to compile. T must be complete where a factory is instantiated, derive from the class
// being returned and have a default constructor.
template <class T>
class CCBuiltInFactory<T, CCParticleEmitterFactory> final : public CCParticleEmitterFactory {
public:
    // The name is copied, so the caller's text need not outlive the factory, but it must not be
    // null. It is independent of T, so one class can serve under several names.
    explicit CCBuiltInFactory(const char* type) : type_(type) {}
    std::string GetType() const override { return type_; }
    // The technique is not passed on to the new object, so its parent has to be set separately.
    CCParticleEmitter* CreateEmitter(CCParticleTechnique*) override { return new T(); }

private:
    std::string type_;
};

// Differs from the emitter version only in the interface and the create method's name, which is
// why each interface has its own specialisation.
template <class T>
class CCBuiltInFactory<T, CCParticleAffectorFactory> final : public CCParticleAffectorFactory {
public:
    explicit CCBuiltInFactory(const char* type) : type_(type) {}
    std::string GetType() const override { return type_; }
    CCParticleAffector* CreateAffector(CCParticleTechnique*) override { return new T(); }

private:
    std::string type_;
};

template <class T>
class CCBuiltInFactory<T, CCParticleRendererFactory> final : public CCParticleRendererFactory {
public:
    explicit CCBuiltInFactory(const char* type) : type_(type) {}
    std::string GetType() const override { return type_; }
    CCParticleRenderer* CreateRenderer(CCParticleTechnique*) override { return new T(); }

private:
    std::string type_;
};

// The built-in factories by their kinds' names.
#define CC_PARTICLE_FACTORY(Name, Kind, Base) using Name = CCBuiltInFactory<class Kind, Base>;
// The word class inside the macro also declares the kind, so no forward declarations are needed
// for these names. An alias does not instantiate its factory, so including this header does not
// require the kinds' definitions.
CC_PARTICLE_FACTORY(CCParticleCircleEmitterFactory, CCParticleCircleEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticleBoxEmitterFactory, CCParticleBoxEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticlePointEmitterFactory, CCParticlePointEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticleLineEmitterFactory, CCParticleLineEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticlePositionEmitterFactory, CCParticlePositionEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticleSphereEmitterFactory, CCParticleSphereEmitter, CCParticleEmitterFactory)
CC_PARTICLE_FACTORY(CCParticleColourAffectorFactory, CCParticleColourAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleDeflectorAffectorFactory, CCParticleDeflectorAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleElasticityAffectorFactory, CCParticleElasticityAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleLinearForceAffectorFactory, CCParticleLinearForceAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleRandomiserAffectorFactory, CCParticleRandomiserAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleRotationAffectorFactory, CCParticleRotationAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleScaleAffectorFactory, CCParticleScaleAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleSuctionAffectorFactory, CCParticleSuctionAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleTexAnimAffectorFactory, CCParticleTexAnimAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCParticleVortexAffectorFactory, CCParticleVortexAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCPathFollowerAffectorFactory, CCPathFollowerAffector, CCParticleAffectorFactory)
CC_PARTICLE_FACTORY(CCRibbonParticleRendererFactory, CCRibbonParticleRenderer, CCParticleRendererFactory)
CC_PARTICLE_FACTORY(CCBillboardParticleRendererFactory, CCBillboardParticleRenderer, CCParticleRendererFactory)
CC_PARTICLE_FACTORY(CCEntityParticleRendererFactory, CCEntityParticleRenderer, CCParticleRendererFactory)
CC_PARTICLE_FACTORY(CCEmittedPSParticleRendererFactory, CCEmittedPSParticleRenderer, CCParticleRendererFactory)
#undef CC_PARTICLE_FACTORY
