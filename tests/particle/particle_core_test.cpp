// Dynamic attributes, text forms, renderer settings, copies of templates and
// template expiry, driven through the C++ surface.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "eng/Clock.h"
#include "particle/DynamicAttribute.h"
#include "particle/MyParticleSystem.h"
#include "particle/ParticleAffector.h"
#include "particle/ParticleDataManager.h"
#include "particle/ParticleEmitter.h"
#include "particle/ParticleHelper.h"
#include "particle/ParticleRenderer.h"
#include "particle/ParticleTechnique.h"

namespace {

// Checks the particle classes as a caller would use them: settings go in and come back as text,
// scripts are parsed into named templates, and copies of those templates are run with update.
// Templates, factories and root paths live in the shared CCParticleDataManager, and the random
// seed and the clock are global too, so ParticleTest sets or purges them around each test. A
// template must be parsed before CopyData can use it, and a test that keeps a copy retains it and
// releases it at the end.
std::string Get(const CCParticleAttribute& object, const char* name) {
    char buffer[256] = "?";
    EXPECT_TRUE(object.GetAttribute(name, buffer, sizeof buffer)) << name;
    return buffer;
}

// A template parsed from text, released with the manager.
CCMyParticleSystem* Parse(const std::string& xml, const char* name) {
    // Gives null when the text doesn't parse or the name is already taken, so a test that parses
    // twice needs two names or has to destroy the first template.
    return CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(xml.data(), xml.size(), name);
}

class ParticleTest : public ::testing::Test {
protected:
    // A manual clock and a fixed seed make runs repeatable: time that the code reads from the
    // clock stands still until a test advances it.
    void SetUp() override {
        eng::Clock::set(&clock_);
        CCParticleHelper::SetRandomSeed(0);
    }
    void TearDown() override {
        // Purged while the manual clock is still installed. The clock is then unset because clock_
        // dies with the fixture and the global pointer would dangle.
        CCParticleDataManager::PurgeParticleDataMgr();
        eng::Clock::set(nullptr);
    }
    eng::ManualClock clock_;
};

TEST_F(ParticleTest, CurveEvaluation) {
    DynamicAttributeCurved linear(DynamicAttributeCurved::kLinear);
    linear.SetAttribute("point_list", "1 10|0 0");  // sorted on reading
    ASSERT_EQ(linear.Points().front().x, 0);
    EXPECT_FLOAT_EQ(linear.GetValue(0.5f), 5);
    // The two ends differ: past the last point the curve holds its value, 10, while before the
    // first it continues the line, 10 x -1 = -10.
    EXPECT_FLOAT_EQ(linear.GetValue(2), 10);
    EXPECT_FLOAT_EQ(linear.GetValue(-1), -10);
    // The segment cache restarts when time goes back.
    EXPECT_FLOAT_EQ(linear.GetValue(0.2f), 2);
    // Forward to 0.7 and back to 0.4 once more, so that a segment remembered from the later time
    // would show as a wrong value.
    EXPECT_FLOAT_EQ(linear.GetValue(0.7f), 7);
    EXPECT_FLOAT_EQ(linear.GetValue(0.4f), 4);

    DynamicAttributeCurved spline(DynamicAttributeCurved::kSpline);
    spline.SetAttribute("point_list", "0 0|1 10|2 0");
    // A straight line would give 5. The spline adds the slope at the first point, (10 - 0) / 2 =
    // 5, weighted by 1/8: 5 + 0.625. The slope at the peak is (0 - 0) / 2 = 0 and adds nothing.
    EXPECT_NEAR(spline.GetValue(0.5f), 5.625f, 1e-4);

    DynamicAttributeCurved narrow;
    narrow.SetAttribute("point_list", "1 3|1 8");
    // Both points lie at time 1, so interpolating between them would divide by zero.
    EXPECT_FLOAT_EQ(narrow.GetValue(0.5f), 3) << "a zero-width segment gives its first point";

    linear.SetInterpolationType(DynamicAttributeCurved::kSpline);
    // Changing the interpolation type drops the points, so they must be set again afterwards; a
    // curve without points gives 0.
    EXPECT_TRUE(linear.Points().empty());
    EXPECT_EQ(linear.GetValue(1), 0);
}

TEST_F(ParticleTest, RandomAttributeRepeatsWithTheSeed) {
    DynamicAttributeRandom random;
    random.SetMin(2);
    random.SetMax(5);
    CCParticleHelper::SetRandomSeed(7);
    std::vector<float> first;
    for (int i = 0; i < 50; ++i) {
        first.push_back(random.GetValue(0));
        EXPECT_GE(first.back(), 2);
        EXPECT_LE(first.back(), 5);
    }
    CCParticleHelper::SetRandomSeed(7);
    // Exact equality is right here: the same seed repeats the same arithmetic, so there is no
    // rounding difference to allow for.
    for (float v : first) EXPECT_EQ(random.GetValue(0), v);
    // The generator is drand48's.
    srand48(7);
    CCParticleHelper::SetRandomSeed(7);
    // lrand48 gives 0 to 2^31 - 1, so the division maps it into the unit range. The two generators
    // are drawn from in turn, so they agree only if the helper keeps its own state; sharing the C
    // library's would make them take alternate numbers.
    for (int i = 0; i < 5; ++i) EXPECT_FLOAT_EQ(CCParticleHelper::UnitRandom(), float(lrand48() / 2147483648.0));
}

TEST_F(ParticleTest, TextForms) {
    using H = CCParticleHelper;
    EXPECT_TRUE(H::ParseBool("TrUe"));
    // Just the leading "true" is compared, in any case, so trailing letters don't matter.
    EXPECT_TRUE(H::ParseBool("truely"));
    EXPECT_FALSE(H::ParseBool("yes"));
    EXPECT_FALSE(H::ParseBool(nullptr));
    // Reads the number at the front and ignores the rest; text without a number gives 0.
    EXPECT_FLOAT_EQ(H::ParseReal("2.5abc"), 2.5f);
    EXPECT_EQ(H::ParseReal(""), 0);
    // Pieces are trimmed of spaces, tabs and carriage returns, and those left empty are dropped:
    // five pieces come down to three.
    EXPECT_EQ(H::SplitList(" a |\t|b\r|| c"), (std::vector<std::string>{"a", "b", "c"}));

    struct Case {
        const char* text;
        int kind;
        float at1;
    } cases[] = {{"fixed:2", DynamicAttribute::kFixed, 2},
                 {"random:1,1", DynamicAttribute::kRandom, 1},
                 {"curve_linear:0 0|1 10", DynamicAttribute::kCurved, 10}};
    // Each attribute is sampled at time 1. The random one has equal bounds, 1 and 1, so its value
    // is certain.
    for (const Case& c : cases) {
        // The parsed attribute belongs to the caller.
        std::unique_ptr<DynamicAttribute> a(H::ParseDynAttribute(c.text));
        ASSERT_TRUE(a) << c.text;
        EXPECT_EQ(a->GetKind(), c.kind);
        EXPECT_FLOAT_EQ(a->GetValue(1), c.at1);
    }
    // An unknown kind and a known kind without a value both give null, so callers must check the
    // result.
    EXPECT_EQ(H::ParseDynAttribute("bezier:1"), nullptr);
    EXPECT_EQ(H::ParseDynAttribute("fixed"), nullptr);

    CCMyParticleSystem* system = CCMyParticleSystem::New("t");
    CCParticleTechnique* technique = system->CreateTechnique();
    CCParticleEmitter* emitter = technique->CreateEmitter("Point");
    ASSERT_TRUE(emitter->SetAttribute("emission_rate", "12.5"));
    EXPECT_EQ(Get(*emitter, "emission_rate"), "12.5000");
    // A name that isn't known is refused and leaves the other settings as they were.
    EXPECT_FALSE(emitter->SetAttribute("no_such_setting", "1"));
    EXPECT_EQ(Get(*emitter, "emission_rate"), "12.5000");
    EXPECT_TRUE(emitter->SetAttribute("velocity", "fixed:7"));
    // Reading back doesn't repeat the text that was set: the value is printed with four decimals
    // behind its kind.
    EXPECT_EQ(Get(*emitter, "velocity"), "fixed:7.0000");
    // An attribute for a name nobody knows is freed (ASan would see a leak otherwise).
    emitter->SetDynAttrib("no_such_attribute", new DynamicAttributeFixed(1));
    // Gives up the reference that came from New, which was never retained here; results of
    // CopyData are retained first in the tests that release them.
    system->release();
}

TEST_F(ParticleTest, RendererSettings) {
    CCMyParticleSystem* system = CCMyParticleSystem::New("r");
    CCParticleTechnique* technique = system->CreateTechnique();
    // text is what is set and reads what comes back. The first rows show limits at work, such as a
    // ribbon_max_element of 300 coming back as 200 and 2 as 5. Unknown names and a zero-length
    // axis are replaced by defaults.
    struct Case {
        const char* type;
        const char* name;
        const char* text;
        const char* reads;
    } cases[] = {
        {"RibbonTrail", "ribbon_max_element", "300", "200"},
        {"RibbonTrail", "ribbon_max_element", "2", "5"},
        {"RibbonTrail", "ribbon_length", "10", "32.0000"},
        {"Billboard", "billboard_type", "sideways", "point"},
        {"Billboard", "billboard_origin", "middle", "top_left"},
        {"Entity", "entity_axis", "0 0 0", "0.0000 1.0000 0.0000"},
        {"Billboard", "mat_type", "1", "1"},
    };
    for (const Case& c : cases) {
        CCParticleRenderer* renderer = technique->CreateRender(c.type);
        ASSERT_TRUE(renderer) << c.type;
        // Returns true even when the value is then adjusted, so success doesn't mean that the text
        // was taken as given.
        EXPECT_TRUE(renderer->SetAttribute(c.name, c.text));
        EXPECT_EQ(Get(*renderer, c.name), c.reads) << c.type << " " << c.name << " " << c.text;
    }
    CCParticleRenderer* embedded = technique->CreateRender("EmittedPS");
    embedded->NotifyParticleQuota(50);
    // This renderer type caps its quota: 50 asked for, 20 kept.
    EXPECT_EQ(embedded->GetParticleQuota(), 20);

    CCParticleDataManager::SharedParticleDataMgr()->SetTextureRootPath("res\\effect\\tex");
    CCParticleRenderer* billboard = technique->CreateRender("Billboard");
    billboard->SetAttribute("texture_name", "spark.png");
    // Backslashes in the root become slashes, and a separator is put between root and name.
    EXPECT_EQ(Get(*billboard, "full_tex_name"), "res/effect/tex/spark.png");
    system->release();
}

TEST_F(ParticleTest, RootPaths) {
    CCParticleDataManager* m = CCParticleDataManager::SharedParticleDataMgr();
    // A missing final slash is added and an existing one is not doubled. An empty root stays
    // empty; a slash there would turn relative names into absolute paths.
    const char* cases[][2] = {{"res/effect/script", "res/effect/script/"},
                              {"res\\effect\\script", "res/effect/script/"},
                              {"a/", "a/"},
                              {"", ""}};
    for (auto& c : cases) {
        m->SetScriptRootPath(c[0]);
        EXPECT_EQ(m->GetScriptRootPath(), c[1]);
    }
}

// Shared by several tests. The affectors are deliberately listed in another order than they run
// in, with Colour ahead of Scale, and the quota of 50 is there to be told from the default.
const char kOrdered[] =
    "<ParticleSystem><Technique><particle_quota>50</particle_quota><render type=\"Billboard\"/>"
    "<Emitter type=\"Point\"><force_emit>true</force_emit><emission_rate>3</emission_rate>"
    "<velocity>curve_linear:0 1|1 2</velocity></Emitter>"
    "<Affector type=\"Colour\"><time_colour>0 1 0 0</time_colour></Affector><Affector type=\"Scale\"/>"
    "<Affector type=\"Vortex\"/><Affector type=\"Suction\"><suction_cv>true</suction_cv></Affector></Technique></ParticleSystem>";

TEST_F(ParticleTest, CopiesKeepRunOrderQuotaAndOutliveTheirTemplate) {
    CCMyParticleSystem* source = Parse(kOrdered, "ordered");
    ASSERT_TRUE(source);
    CCMyParticleSystem* copy = CCMyParticleSystem::CopyData(source, nullptr);
    // Keeps the copy beyond the autorelease pool, which otherwise holds its reference.
    copy->retain();
    CCParticleTechnique* technique = copy->GetTechnique(0);
    ASSERT_EQ(technique->GetNumAffectors(), 4);
    // Scale comes before Colour although the script lists them the other way round: the order is
    // the run order, not that of the text.
    const char* order[] = {"Scale", "Colour", "Vortex", "Suction"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(technique->GetAffector(i)->GetType(), order[i]);
    EXPECT_EQ(technique->GetRender()->GetParticleQuota(), 50) << "the copy told its renderer the default quota";

    // Deep copies: the copy keeps simulating once its template is gone.
    CCParticleDataManager::SharedParticleDataMgr()->DestoryTemplate("ordered");
    EXPECT_FALSE(CCParticleDataManager::SharedParticleDataMgr()->IsParticleTemplateExist("ordered"));
    for (int i = 0; i < 5; ++i) copy->update(0.1f);
    // With force_emit the rate acts as a count: 3 per second over these 0.5 seconds would make 1.5
    // particles, yet 3 are active.
    EXPECT_EQ(copy->GetTotalActiveNum(), 3);
    copy->release();
}

TEST_F(ParticleTest, StopEmittedLetsParticlesLiveOut) {
    const std::string xml =
        "<ParticleSystem><Technique><render type=\"Billboard\"/><Emitter type=\"Point\">"
        "<emission_rate>20</emission_rate><live_time>fixed:0.5</live_time></Emitter></Technique></ParticleSystem>";
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(Parse(xml, "stop"), nullptr);
    system->retain();
    for (int i = 0; i < 5; ++i) system->update(0.1f);
    const int before = system->GetTotalActiveNum();
    // Without a live particle at this point, the final count of 0 would prove nothing.
    ASSERT_GT(before, 0);
    system->SetStopEmitted(true);
    system->update(0.1f);
    EXPECT_LE(system->GetTotalActiveNum(), before);
    // One more second, twice the live time of 0.5, so that the last particles emitted before the
    // stop have expired too.
    for (int i = 0; i < 10; ++i) system->update(0.1f);
    EXPECT_EQ(system->GetTotalActiveNum(), 0);
    system->release();
}

TEST_F(ParticleTest, PlayEndHandlerMayReleaseTheSystem) {
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(Parse(kOrdered, "end"), nullptr);
    system->retain();  // the only reference once the pool is drained
    // Takes away the pool's reference, so the release in the handler is the last one and destroys
    // the system in the middle of its own update.
    eng::AutoreleasePool::current().drain();
    system->SetCycleCustom(false);
    // Half a step off the 0.02 grid, so rounding in the summed time can't move the end: 50 updates
    // reach 1.00, and the 51st reaches 1.02 and passes 1.01.
    system->SetTimeOut(1.01f);
    int calls = 0;
    int updates = 0;
    system->SetPlayEndCallback([&](CCMyParticleSystem* s) {
        ++calls;
        s->release();
    });
    bool alive = true;
    // Taken while the system is alive. After the handler has run the pointer may not be touched,
    // so the loop asks by id whether the object still exists.
    const uint64_t id = system->objectId();
    // The bound of 100 ends the loop if the handler never runs.
    while (alive && updates < 100) {
        system->update(0.02f);
        ++updates;
        alive = eng::Ref::isLive(id);
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(updates, 51);
    EXPECT_FALSE(alive);
}

TEST_F(ParticleTest, TemplatesExpireOnePerUpdateInNameOrder) {
    CCParticleDataManager* m = CCParticleDataManager::SharedParticleDataMgr();
    // Created out of order, so that expiry by name can be told from expiry by creation.
    for (const char* name : {"c", "a", "b"}) {
        ASSERT_TRUE(Parse(kOrdered, name));
        m->GetTemplate(name)->SetLastUseTime(CCParticleDataManager::NowMs());
    }
    ASSERT_FALSE(Parse(kOrdered, "a")) << "a template of that name exists";
    clock_.advanceMicros(10'500'000);
    // Puts b's last use back to the moment before the clock moved, the same as for a and c, so the
    // three are equally old and the name decides.
    m->GetTemplate("b")->SetLastUseTime(CCParticleDataManager::NowMs() - 10'500);
    const char* expected[][3] = {{"b", "c", nullptr}, {"c", nullptr, nullptr}, {nullptr, nullptr, nullptr}};
    for (auto& left : expected) {
        // A step of 0 is enough: age comes from the clock, not from the time passed in, and one
        // call removes at most one template.
        m->update(0);
        std::vector<std::string> names;
        for (const char* n : {"a", "b", "c"})
            if (m->IsParticleTemplateExist(n)) names.push_back(n);
        std::vector<std::string> want;
        for (const char* n : left)
            if (n) want.push_back(n);
        EXPECT_EQ(names, want);
    }
}

TEST_F(ParticleTest, FactoriesAreReplacedAndOwned) {
    struct Counting final : CCParticleRendererFactory {
        explicit Counting(int* deaths) : deaths_(deaths) {}
        ~Counting() override { ++*deaths_; }
        std::string GetType() const override { return "Billboard"; }
        CCParticleRenderer* CreateRenderer(CCParticleTechnique*) override { return nullptr; }
        // Points at a local of the test, so the factories must be gone before the test returns;
        // that is why it purges the manager itself instead of leaving it to TearDown.
        int* deaths_;
    };
    int deaths = 0;
    CCParticleDataManager* m = CCParticleDataManager::SharedParticleDataMgr();
    m->AddRendererFactory(new Counting(&deaths));
    m->AddRendererFactory(new Counting(&deaths));
    // The manager owns what it is given: adding a second factory of the same type deletes the
    // first.
    EXPECT_EQ(deaths, 1);
    // The null comes from Counting, which shows that it took the place of the usual factory for
    // this type.
    EXPECT_EQ(m->CreateRenderer("Billboard", nullptr), nullptr);
    CCParticleDataManager::PurgeParticleDataMgr();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ParticleTest, UnterminatedBytesParseWithinTheirLength) {
    std::string xml = kOrdered;
    // Sized to the text without a terminator, so a parser that looks for one reads outside the
    // allocation, where ASan can report it.
    std::unique_ptr<char[]> exact(new char[xml.size()]);
    std::memcpy(exact.get(), xml.data(), xml.size());
    EXPECT_TRUE(CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(exact.get(), xml.size(), "exact"));
    // Twenty bytes end inside the second tag, after "<ParticleSystem><Tec", and the parse must
    // fail.
    EXPECT_FALSE(CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(exact.get(), 20, "cut"));
}

}  // namespace

namespace {

// The XML parser skips the rest of a multi-byte character whatever follows, so a
// lead byte just before the end must not take it past the buffer (ASan).
TEST_F(ParticleTest, ALeadByteAtTheEndStaysInsideTheBuffer) {
    std::ifstream in(std::string(TEST_SOURCE_DIR) + "/tests/particle/fixtures/lead_byte_before_nul.xml", std::ios::binary);
    // The extra parentheses around the first argument keep this from being read as a function
    // declaration.
    const std::string found((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(found.empty());
    // Lengths are given so that the bytes end where intended. The second case stops right on its
    // lead byte; in the third the literal's terminator counts as the eighth byte, so a nul follows
    // the lead byte.
    const std::string cases[] = {found, std::string("<ParticleSystem><\xef", 18), std::string("<P a=\"\xf0", 8)};
    for (const std::string& bytes : cases) {
        std::unique_ptr<char[]> exact(new char[bytes.size()]);
        std::memcpy(exact.get(), bytes.data(), bytes.size());
        // The result is not checked: whether such text parses doesn't matter, just that reading
        // stays in bounds.
        CCParticleDataManager::SharedParticleDataMgr()->ParseScriptWithData(exact.get(), bytes.size(), "lead");
        // Frees the name "lead" for the next case, should this one have parsed.
        CCParticleDataManager::SharedParticleDataMgr()->DestoryAllTemplateSystem();
    }
}

}  // namespace

namespace {

// A world-space technique starts its particles where the system node is placed:
// under its parent, at its position, turned and scaled as the node is.
TEST_F(ParticleTest, WorldSpaceParticlesStartWhereTheNodeIsPlaced) {
    // One particle without velocity, emitted at once, so its position after the update is still
    // its starting point.
    const std::string xml =
        "<ParticleSystem><Technique><is_local>false</is_local><render type=\"Billboard\"/>"
        "<Emitter type=\"Point\"><force_emit>true</force_emit><emission_rate>1</emission_rate><angle>fixed:0</angle>"
        "<position>10 0 0</position><velocity>fixed:0</velocity></Emitter></Technique></ParticleSystem>";
    eng::Node* parent = eng::Node::create();
    parent->retain();
    parent->setPosition(100, 50);
    CCMyParticleSystem* system = CCMyParticleSystem::CopyData(Parse(xml, "placed"), nullptr);
    parent->addChild(system);
    system->setPosition(5, 0);
    system->setRotation(90);  // clockwise: +x goes to -y
    system->setScale(2);
    // The node's placement has to be complete before this call, since the particle is emitted here
    // and starts from it.
    system->update(0.1f);
    CCParticle* p = *system->GetTechnique(0)->ActiveParticles().begin();
    // The emitter's (10, 0) is scaled to (20, 0), turned to (0, -20), moved by the node to (5,
    // -20) and by its parent to (105, 30).
    EXPECT_NEAR(p->position.x, 105, 1e-3);
    EXPECT_NEAR(p->position.y, 30, 1e-3);
    parent->release();
}

}  // namespace
