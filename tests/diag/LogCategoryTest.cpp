// Category slots, how categories share targets, and the agent's line buffer.
#include "LogTestSupport.h"
#include "diag/FileLog.h"
#include "diag/LogAgent.h"

TEST_F(LogTest, CategoriesShareTargetsAndRunOutAt32) {
    Open();
    const int engine = EngineLogAgent().GetCatagory();
    const int lua = ScriptLogAgent().GetCatagory();
    EXPECT_EQ(engine, 0);
    EXPECT_EQ(lua, 1);
    // A known name returns its existing slot and the new path is ignored: the target count stays
    // at one, so other.log does not become a target.
    EXPECT_EQ(module_.RegisterCatagory("engine", Path("other.log").c_str(), true, false), engine);
    EXPECT_EQ(module_.CategoryTarget(engine), module_.CategoryTarget(lua));
    EXPECT_EQ(module_.TargetCount(), 1u);
    EXPECT_STREQ(module_.CategoryTarget(engine)->GetTarget(), Path("client.log").c_str());

    // No target text means the default, standard output; "0" discards.
    int console = module_.RegisterCatagory("console", "", false, false);
    EXPECT_STREQ(module_.CategoryTarget(console)->GetTarget(), "1");
    // Slots 0 to 2 belong to engine, lua and console, so this fills 3 to 31. All of these share
    // the single "0" target, which gives three targets in total: client.log, "1" and "0".
    for (int i = 3; i < LogModule::kMaxCategories; ++i) {
        EXPECT_EQ(module_.RegisterCatagory(("c" + std::to_string(i)).c_str(), "0", false, false), i);
    }
    EXPECT_EQ(module_.TargetCount(), 3u);
    EXPECT_EQ(module_.RegisterCatagory("one too many", "0", false, false), -1);
    // With the table full a new name gets -1, but a name that is already registered is still
    // found.
    EXPECT_EQ(module_.RegisterCatagory("engine", "", false, false), engine);

    // Indices outside the slots are ignored.
    for (int bad : {-1, 32, 99}) {
        module_.print(4, bad, "lost");
        module_.printf(4, bad, "lost %d", bad);
    }
    CCLog(4, "kept");
    std::vector<std::string> lines = SplitLines(Finish());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(MessageOf(lines[0]), "kept");
}

TEST_F(LogTest, AgentRegistersWhenAttachedOrWhenNamedAfterwards) {
    // The two agents cover both orders of SetCatagory and SetLogModule. A category named while
    // detached is remembered, and its slot stays -1 until a module is attached.
    LogAgent early, late;
    early.SetCatagory("early", Path("agents.log").c_str(), false, false);
    early.print(4, "detached");  // nowhere to go
    EXPECT_EQ(early.GetCatagory(), -1);
    early.SetLogModule(&module_);
    late.SetLogModule(&module_);
    late.SetCatagory("late", Path("agents.log").c_str(), false, false);
    early.printf(4, "from %s", "early");
    late.print(3, "from late");
    // Detaching comes before Finish releases the module, and it turns later prints into no-ops.
    early.SetLogModule(nullptr);
    late.SetLogModule(nullptr);
    early.print(4, "detached again");

    std::vector<std::string> lines = SplitLines(Finish("agents.log"));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("early (Info): from early"), std::string::npos);
    EXPECT_NE(lines[1].find("late (Warning): from late"), std::string::npos);
}

TEST_F(LogTest, CommitBuffLogsOneLineOrTheOversizeError) {
    LogAgent agent;
    agent.SetCatagory("agent", Path("agent.log").c_str(), false, false);
    agent.SetLogModule(&module_);

    agent.buff_printf("a=%d ", 1);
    agent.buff_print("b");
    size_t length = 0;
    EXPECT_STREQ(agent.get_log_buff(&length), "a=1 b");
    EXPECT_EQ(length, 5u);
    // Committing also empties the buffer, so the next line starts from nothing.
    agent.commit_buff(3);
    agent.get_log_buff(&length);
    EXPECT_EQ(length, 0u);

    // Growing across many pieces keeps every byte.
    std::string pieces;
    for (int i = 0; i < 3000; ++i) {
        agent.buff_printf("%d,", i);
        pieces += std::to_string(i) + ",";
    }
    EXPECT_EQ(std::string(agent.get_log_buff(&length)), pieces);
    EXPECT_EQ(length, pieces.size());
    agent.clear_buff();

    // Exactly kMaxCommit bytes still go out as one line. One byte more is replaced by an error
    // line that reports the length, 3841, at level Error although the commit asked for 4. The
    // buffer is emptied in that case as well.
    agent.buff_print(std::string(LogAgent::kMaxCommit, 'x').c_str());
    agent.commit_buff(4);
    agent.buff_print(std::string(LogAgent::kMaxCommit + 1, 'y').c_str());
    agent.commit_buff(4);
    agent.get_log_buff(&length);
    EXPECT_EQ(length, 0u);
    agent.SetLogModule(nullptr);

    std::vector<std::string> lines = SplitLines(Finish("agent.log"));
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[0].find("agent (Warning): a=1 b"), std::string::npos);
    EXPECT_EQ(MessageOf(lines[1]), std::string(LogAgent::kMaxCommit, 'x'));
    EXPECT_NE(lines[2].find("agent (Error): LogAgent::commit_buff ERROR cur_buff_length:3841 too large."),
              std::string::npos)
        << lines[2];
}
