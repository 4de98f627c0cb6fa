// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
// What each operation reads of its answer, and which answers that lack it its service documents
// as normal. Everything not named here as normal fails the read or the write.
#include "ReplyShows.h"

namespace ReplyShows {

namespace {

// Marks a list that may come back without rows. Missing and Null are not in the mask, so an answer
// where the list is absent or null still fails. For GetAgents an empty list therefore means there
// are no agents, while a null in its place is a failed read. ClientFeatures leaves the mask out,
// so there even the empty list fails. Give it to a list only where having no rows is a real
// result, because the caller then cannot tell it from a fault.
constexpr unsigned kNone = Nothing; // a list without rows: there are none
// Marks an object that is null when no row has the key, as in CallCustomer or RingStatus. Missing
// is not in the mask, so an answer without the field at all still fails. Updates by key do not
// carry it: FollowUpDone and UpdateProspectData list a plain Kind::Object, so a null there, with
// no row changed, fails the write and is not taken as done. Adding the mask to such an entry would
// let a lost change pass as saved.
constexpr unsigned kNotFound = Null; // a row asked for by its key that is not there
// Goes on a field inside a row, not on the row. In CallSummary the call itself carries kNotFound
// and its summary carries this mask, so a call that is not there and a call whose summary is null
// or empty both pass, each at its own path. Missing stays out here too: a found call whose answer
// lacks the summary field altogether fails, since the query asked for it.
constexpr unsigned kEmpty = Null | Nothing; // a found row's own field, left empty

} // namespace

// Gives the table by which answers are judged. An entry holds the operation's name, a bool, the
// fields it reads as dotted paths with their kind and the exceptions allowed there, and in some
// entries a note saying why an unusual answer is normal. Parent and child can be listed apart so
// that they differ: for RbacMappedAccounts the outer object has to be there, while the
// `mapped_accounts` inside it may be null. An empty field list, as for Logout, names nothing in
// the answer that could be lacking.
const QList<Operation>& operations()
{
    // Missing, Null and Nothing combine with "|", and the same gap can mean different things: a
    // null token list is no numbers for RbacClientTokens but a failure for GetTokens, so do not
    // copy a mask between services. Names must stay distinct: where one operation is read in two
    // ways, a suffix parts them, as in "GetDispositions (statistics)", which reads `agent` and
    // `assist` instead of `orvix_dispositions`. Do not derive the bool from whether an operation
    // writes: ImportProspects inserts rows and has false, EnableInbound has true.
    static const QList<Operation> all {
        // -- sign-in ------------------------------------------------------------------------------
        { "RegisterV2", false, {}, "its answer is not read: the code goes out whatever it holds" },
        { "RegisterV5", false, {}, "its answer is not read: the code goes out whatever it holds" },
        { "VerifyOTPV5", false,
            { { "verifyOTP_v5.auth_token", Kind::Text }, { "verifyOTP_v5.id", Kind::Text } } },
        { "RefreshTokenV5", false, { { "refreshToken_v5.auth_token", Kind::Text } } },
        { "Logout", false, {}, "its answer is not read: sign-out is local" },
        { "captcha challenge", false, { { "token", Kind::Text }, { "challenge", Kind::Object } } },
        // Only the token is the service's answer; a "success" it adds is read only when it says no.
        { "captcha redeem", false, { { "success", Kind::Flag, kUnread }, { "token", Kind::Text } },
            "an answer with its token is a solved captcha, with or without a \"success\"" },

        // -- availability and permissions -------------------------------------------------------------
        { "RbacMappedAccounts", false,
            { { "rbac_mapped_accounts", Kind::Object },
                { "rbac_mapped_accounts.mapped_accounts", Kind::Value, Null } },
            "a null list is a standalone agent's" },
        { "GetMyMapping", false, { { "orvix_rbac_user_mapping", Kind::List, kNone } } },
        { "GetMyMappingLegacy", false, { { "rbac_user_mapping", Kind::List, kNone } } },
        { "RbacMyAvailability", false,
            { { "rbac_my_availability", Kind::Object, kUnread },
                { "rbac_my_availability.is_available", Kind::Bool, kUnread } },
            "an availability not given as a yes is a no" },
        { "RbacSwitchToAdmin", false, { { "rbac_switch_to_admin.auth_token", Kind::Text } } },
        { "RbacSetMyAvailability", false, { { "rbac_set_my_availability.is_available", Kind::Bool } } },
        { "UpdateMyAvailability", false,
            { { "update_orvix_rbac_user_mapping.returning", Kind::List, kNone } },
            "no row returned leaves the availability as it was" },
        { "UpdateMyAvailabilityLegacy", false,
            { { "update_rbac_user_mapping.returning", Kind::List, kNone } },
            "no row returned leaves the availability as it was" },
        // The accounts asked for exist: no rows is no answer.
        { "ClientFeatures", false, { { "orvix_client", Kind::List } } },
        { "MemberOverride", false, { { "orvix_rbac_member_feature_override", Kind::List, kNone } } },
        { "RegisterDesktopDevice", true,
            { { "insert_orvix_call_fcm_token_one", Kind::Object },
                { "insert_orvix_call_fcm_token_one.id", Kind::Id } } },
        { "DialerMyPermissions", false,
            { { "dialer_me_permissions.role_codes", Kind::List, kNone },
                { "dialer_me_permissions.grants", Kind::Object },
                { "dialer_my_accounts.accounts", Kind::List, kNone } } },
        { "DialerMyCallIds", false, { { "dialer_my_calls.calls", Kind::List, kNone } } },
        { "DialerRecordCall", true, { { "dialer_record_call.recorded", Kind::Flag, kUnread } },
            "its answer is not examined: only a \"recorded\" that says no sends it again" },
        { "readiness push", true, { { "ok", Kind::Flag, kUnread } },
            "its answer carries nothing to read: only an \"ok\" that says no fails it" },

        // -- the dialer's data ------------------------------------------------------------------------
        { "GetTokens", false,
            { { "orvix_client_tokens", Kind::List, kNone, "id" },
                { "orvix_phone_numbers", Kind::List, kNone } } },
        { "RbacClientTokens", false,
            { { "rbac_client_tokens", Kind::Object },
                { "rbac_client_tokens.tokens", Kind::List, Missing | Null | Nothing, "id" } },
            "a list of calling numbers left out is none" },
        { "calling numbers, REST", false, { { "tokens", Kind::List, kNone, "id" } } },
        { "GetAgents", false, { { "orvix_agent", Kind::List, kNone, "id" } } },
        { "AgentCoaching", false, { { "orvix_agent", Kind::List, kNone } } },
        { "GetDispositions", false, { { "orvix_dispositions", Kind::List, kNone, "key" } } },
        { "PreCallBrief", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "FollowUps", false, { { "orvix_call_commitment", Kind::List, kNone, "id" } } },
        { "FollowUpDone", true,
            { { "update_orvix_call_commitment_by_pk", Kind::Object },
                { "update_orvix_call_commitment_by_pk.id", Kind::Id } } },
        { "SearchContacts", false, { { "SearchContact.results", Kind::List, kNone } } },
        // A server that ran the import says how many rows went in: "0 imported" would invite it again.
        { "ImportProspects", false, { { "insert_orvix_prospects.affected_rows", Kind::Number } } },
        { "InboundNumbers", false, { { "orvix_phone_numbers", Kind::List, kNone, "id" } } },
        { "EnableInbound", true, { { "update_orvix_phone_numbers.affected_rows", Kind::Count } } },
        { "DisableInbound", true, { { "update_orvix_phone_numbers.affected_rows", Kind::Count } } },
        { "UnassignInbound", true, { { "update_orvix_phone_numbers.affected_rows", Kind::Count } } },
        { "GetSignedAuth", false, { { "getSignedAuth_v3.auth_token", Kind::Text } } },

        // -- a call -----------------------------------------------------------------------------------
        { "MakeDirectCall", false,
            { { "OrvixCreateDirectCall", Kind::Object }, { "OrvixCreateDirectCall.websocket", Kind::Text },
                { "OrvixCreateDirectCall.call_id", Kind::Value, kUnread } },
            "the media address places the call; its id may be left out" },
        { "create call, REST", false, { { "websocket", Kind::Text }, { "call_id", Kind::Value, kUnread } },
            "the media address places the call; its id may be left out" },
        { "CallStatus", false, { { "orvix_calls", Kind::List, kNone } } },
        { "CallSummary", false,
            { { "orvix_calls_by_pk", Kind::Object, kNotFound },
                { "orvix_calls_by_pk.summary", Kind::Text, kEmpty } },
            "a call not there, or one without a summary, has an empty summary" },
        { "HangUpCall", true,
            { { "orvixCallHangUp", Kind::Object },
                { "orvixCallHangUp.affected_rows", Kind::Count, kUnread } },
            "a result without its count of rows is the hang-up done" },
        { "merge-into-call", true, { { "error", Kind::Refusal }, { "success", Kind::Flag, kUnread } },
            "any answer without an error, an empty one or a list, is the party dialled in" },
        { "status webhook", true, {}, "any answer the service takes is the report taken, whatever its body" },
        { "AgentSchema", false,
            { { "orvix_agent_by_pk", Kind::Object, kNotFound },
                { "orvix_agent_by_pk.data_collection", Kind::Value, kNotFound } },
            "an agent not there, or one without a schema, has no fields" },
        { "SaveCallData", true, { { "orvix_save_call_data", Kind::List } } },
        { "GetProspect", false, { { "orvix_prospects", Kind::List, kNone, "id" } } },
        { "CallCustomer", false, { { "orvix_calls_by_pk", Kind::Object, kNotFound } },
            "a call not there has no customer's number" },
        { "UpdateProspectData", true,
            { { "update_orvix_prospects_by_pk", Kind::Object },
                { "update_orvix_prospects_by_pk.id", Kind::Id } } },

        // -- inbound calls ----------------------------------------------------------------------------
        { "GetCallMetadata", false, { { "orvix_calls_by_pk", Kind::Object, kNotFound } },
            "a call not there has empty details" },
        { "GetProspectName", false, { { "orvix_prospects", Kind::List, kNone } } },
        { "RingStatus", false,
            { { "orvix_calls_by_pk", Kind::Object, kNotFound },
                { "orvix_notified_calls", Kind::List, kNone } },
            "a call not there has no status yet" },
        { "UpsertNotifiedCallStatus", true,
            { { "insert_orvix_notified_calls.affected_rows", Kind::Count } } },
        { "InsertCallFcmToken", true, { { "insert_orvix_call_fcm_token.affected_rows", Kind::Count } } },

        // -- history, contacts and statistics ---------------------------------------------------------
        { "GetCalls", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "GetCallsByIds", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "GetCallDetail", false,
            { { "orvix_call_message", Kind::List, kNone, "content" },
                { "orvix_call_data", Kind::List, kNone, "key" }, { "orvix_calls", Kind::List, kNone } } },
        { "GetProspect (history)", false, { { "orvix_prospects", Kind::List, kNone, "id" } } },
        { "GetCallsByPhone", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "GetProspectNames", false, { { "orvix_prospects", Kind::List, kNone } } },
        { "RecentContacts", false, { { "orvix_prospects", Kind::List, kNone, "phone" } } },
        { "SearchContacts (contacts)", false,
            { { "SearchContact.results", Kind::List, kNone, "phone|phone_number|mobile" } } },
        { "GetAnalyticsCalls", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "GetAnalyticsCallsByIds", false, { { "orvix_calls", Kind::List, kNone, "id" } } },
        { "GetDispositions (statistics)", false,
            { { "agent", Kind::List, kNone, "call_id" }, { "assist", Kind::List, kNone, "call_id" } } },
    };
    // The list is built on the first call, once even if several threads arrive together, and
    // callers get a reference to that one constant list. The reference stays good until static
    // objects are destroyed at exit, so code that runs that late must not use it. Being built on
    // demand, it can also be asked for while other files' static objects are still being set up.
    return all;
}

} // namespace ReplyShows
