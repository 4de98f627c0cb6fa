// SPDX-License-Identifier: LicenseRef-Orvix-Proprietary
#pragma once

#include <QString>

/// The GraphQL documents the dialer data service and the inbound queue send to the main endpoint
/// (and the one the token service takes). The backend dispatches on the operation name; the text
/// of each is fixed.
namespace DialerDocuments {

// Two reads in one round trip. The numbers carry client_token_id, so a number's is_spam can be
// matched by id to a token of the first list.
inline const QString GetTokens = QStringLiteral(
    "query GetTokens($client_id: uuid!) { "
    "orvix_client_tokens(where: { client_id: { _eq: $client_id }, is_active: { _eq: true } }, "
    "order_by: [{ service: asc }, { name: asc }]) { id name service } "
    "orvix_phone_numbers(where: { assigned_to: { _eq: $client_id } }) { client_token_id is_spam } }");

// Takes no variables: the request names no account, so the token it is sent with has to tell the
// backend whose numbers are meant.
inline const QString RbacClientTokens
    = QStringLiteral("query RbacClientTokens { rbac_client_tokens { tokens } }");

// Newest first, read in pages: limit 200 with offset 200 asks for the 201st to the 400th agent.
inline const QString GetAgents = QStringLiteral(
    "query GetAgents($client_id: uuid!, $limit: Int!, $offset: Int!) { "
    "orvix_agent(where: { _and: [{ client_id: { _eq: $client_id } }, { active: { _eq: true } }] }, "
    "order_by: { created_at: desc }, limit: $limit, offset: $offset) { id name purpose } }");

// Not paged, unlike GetAgents: one reply covers the account's active agents, and the id ties a row
// to an agent already loaded.
inline const QString AgentCoaching = QStringLiteral(
    "query AgentCoaching($client_id: uuid!) { "
    "orvix_agent(where: { _and: [{ client_id: { _eq: $client_id } }, { active: { _eq: true } }] }) "
    "{ id human_campaign_prompt knowledge_base_vector_count } }");

// The null campaign_id leaves out outcomes that belong to a campaign, and the null parent_id keeps
// sub-outcomes out of the top level, since they come nested under children. The deleted filter is
// repeated there because the outer one does not reach nested rows.
inline const QString GetDispositions = QStringLiteral(
    "query GetDispositions($client_id: uuid!) { "
    "orvix_dispositions(where: { client_id: { _eq: $client_id }, campaign_id: { _is_null: true }, "
    "deleted: { _eq: false }, parent_id: { _is_null: true } }, order_by: { sort_order: asc }) { "
    "key label color icon is_default "
    "children(where: { deleted: { _eq: false } }, order_by: { sort_order: asc }) { key label color icon } } "
    "}");

// Matches the number at either end of a call, so calls in both directions count. Of the 4 rows,
// three are left when the call the brief leaves out is among them.
inline const QString PreCallBrief = QStringLiteral(
    "query PreCallBrief($client: uuid!, $phones: [String!]!) { "
    "orvix_calls(where: { client_id: { _eq: $client }, "
    "_or: [{ phone_to: { _in: $phones } }, { phone_from: { _in: $phones } }] }, "
    "order_by: { created_at: desc }, limit: 4) { id created_at call_status summary "
    "call_data(where: { key: { _in: [\"disposition\", \"disposition_sub\", \"disposition_note\"] } }) "
    "{ key value } } }");

// Declared as a query although it creates a call, so it must not be repeated or cached the way a
// plain read could be.
inline const QString MakeDirectCall
    = QStringLiteral("query MakeDirectCall($number: String!, $client_token_id: uuid!) { "
                     "OrvixCreateDirectCall(request: { number: $number, client_token_id: $client_token_id }) "
                     "{ status call_id message websocket } }");

// Shares its operation name with MakeDirectCall. The agent_id here is non-null, so a call without
// an agent has to use the other form.
inline const QString MakeDirectCallWithAgent
    = QStringLiteral("query MakeDirectCall($number: String!, $client_token_id: uuid!, $agent_id: uuid!) { "
                     "OrvixCreateDirectCall(request: { number: $number, client_token_id: $client_token_id, "
                     "agent_id: $agent_id }) "
                     "{ status call_id message websocket } }");

// Filters a list by id, so an unknown call gives an empty array, where a read by primary key gives
// null.
inline const QString CallStatus = QStringLiteral(
    "query CallStatus($call_id: uuid!) { orvix_calls(where: { id: { _eq: $call_id } }) { call_status } }");

// Reads by primary key: the answer is one object, or null when the token can see no call with that
// id.
inline const QString CallSummary
    = QStringLiteral("query CallSummary($id: uuid!) { orvix_calls_by_pk(id: $id) { summary } }");

// The affected_rows count matters: 0 means the hang-up changed no row, and the call's status then
// has to tell whether it was over already.
inline const QString HangUpCall = QStringLiteral(
    "mutation HangUpCall($call_id: uuid = \"\", $client_id: uuid = \"\") { "
    "orvixCallHangUp(request: { call_id: $call_id, client_id: $client_id }) { affected_rows call_id } }");

inline const QString AgentSchema = QStringLiteral(
    "query AgentSchema($agent_id: uuid!) { orvix_agent_by_pk(id: $agent_id) { data_collection } }");

// The pairs travel together in one jsonb argument, and the rows selected back carry key and value,
// so the answer can be held against what was sent.
inline const QString SaveCallData
    = QStringLiteral("mutation SaveCallData($call_id: uuid!, $data: jsonb!) { "
                     "orvix_save_call_data(args: { p_call_id: $call_id, p_data: $data }) { id key value } }");

// When several prospects of the account share the number, the newest one wins.
inline const QString GetProspect = QStringLiteral(
    "query GetProspect($client_id: uuid!, $phones: [String!]!) { "
    "orvix_prospects(where: { client_id: { _eq: $client_id }, phone: { _in: $phones } }, "
    "order_by: { created_at: desc }, limit: 1) { id name phone data prospect_group { name } } }");

// Reads both ends of the call together with its type, since the customer may be at either one.
inline const QString CallCustomer = QStringLiteral(
    "query CallCustomer($id: uuid!) { orvix_calls_by_pk(id: $id) { phone_from phone_to type } }");

// The _set replaces the whole data column and merges nothing, so $data must hold the fields to
// keep as well as the changed ones.
inline const QString UpdateProspectData
    = QStringLiteral("mutation UpdateProspectData($id: uuid!, $data: jsonb!) { "
                     "update_orvix_prospects_by_pk(pk_columns: { id: $id }, _set: { data: $data }) { id } }");

// Names no account, so the token decides which rows come. Undated rows sort last and are the first
// to fall off at the limit: with 120 open, the last 20 in this order are not read.
inline const QString FollowUps
    = QStringLiteral("query FollowUps { orvix_call_commitment(where: { status: { _eq: \"open\" } }, "
                     "order_by: [{ due_at: asc_nulls_last }, { created_at: desc }], limit: 100) "
                     "{ id text due_at phone call_id created_at } }");

// Status and time are written in one update, so a row is not marked done without its done_at. A
// null object in the answer means no row was changed.
inline const QString FollowUpDone = QStringLiteral(
    "mutation FollowUpDone($id: uuid!, $at: timestamptz!) { "
    "update_orvix_call_commitment_by_pk(pk_columns: { id: $id }, _set: { status: \"done\", done_at: $at }) "
    "{ id } }");

// The results field is selected without subfields, so its elements arrive with whatever keys their
// source uses; ContactMatch::fromResult evens them out.
inline const QString SearchContacts
    = QStringLiteral("query SearchContacts($client_id: uuid = \"\", $search_term: String = \"\") { "
                     "SearchContact(client_id: $client_id, search_term: $search_term) { results } }");

// Ids that exist are left alone, so resending a batch whose answer was lost adds nothing.
inline const QString ImportProspects
    = QStringLiteral("mutation ImportProspects($objects: [orvix_prospects_insert_input!]!) { "
                     "insert_orvix_prospects(objects: $objects, "
                     "on_conflict: { constraint: orvix_prospects_pkey, update_columns: [] }) { affected_rows } }");

// For a backend that refuses the form above: rows without ids, added as they come.
inline const QString ImportProspectsPlain
    = QStringLiteral("mutation ImportProspects($objects: [orvix_prospects_insert_input!]!) { "
                     "insert_orvix_prospects(objects: $objects) { affected_rows } }");

// Looks numbers up by calling-number id, so the calling numbers must be loaded before there are
// ids to ask with.
inline const QString InboundNumbers
    = QStringLiteral("query InboundNumbers($ids: [uuid!]!) { "
                     "orvix_phone_numbers(where: { client_token_id: { _in: $ids } }, order_by: { did: asc }) "
                     "{ id did need_incoming client_token_id incoming_agent_id assigned_to } }");

// Writes three columns at once: a number switched on goes to the dashboard, and an AI agent set on
// it is taken off.
inline const QString EnableInbound = QStringLiteral(
    "mutation EnableInbound($id: uuid!) { update_orvix_phone_numbers(where: { id: { _eq: $id } }, "
    "_set: { need_incoming: true, incoming_routing_mode: \"dashboard\", incoming_agent_id: null }) "
    "{ affected_rows } }");

// Touches need_incoming alone. The agent and routing mode stay stored while the number is off, but
// EnableInbound overwrites both when it is switched on again.
inline const QString DisableInbound = QStringLiteral(
    "mutation DisableInbound($id: uuid!) { update_orvix_phone_numbers(where: { id: { _eq: $id } }, "
    "_set: { need_incoming: false }) { affected_rows } }");

// Leaves need_incoming as it is, so a number that was switched on stays on.
inline const QString UnassignInbound = QStringLiteral(
    "mutation UnassignInbound($id: uuid!) { update_orvix_phone_numbers(where: { id: { _eq: $id } }, "
    "_set: { incoming_agent_id: null, incoming_routing_mode: \"dashboard\" }) { affected_rows } }");

// An inbound call's own requests, which the inbound queue sends.

inline const QString GetCallMetadata
    = QStringLiteral("query GetCallMetadata($id: uuid!) { orvix_calls_by_pk(id: $id)"
                     " { client_id phone_from phone_to call_status type agent_id agent { name } } }");

// Picks the same prospect as GetProspect, the newest with one of these phones, but reads just its
// name.
inline const QString GetProspectName
    = QStringLiteral("query GetProspectName($client_id: uuid!, $phones: [String!]!) {"
                     " orvix_prospects(where: {client_id: {_eq: $client_id}, phone: {_in: $phones}},"
                     " order_by: {created_at: desc}, limit: 1) { name } }");

// Reads the call's status and who has a "picked" row for it in one request, so both facts come
// from the same poll.
inline const QString RingStatus = QStringLiteral(
    "query RingStatus($id: uuid!) { orvix_calls_by_pk(id: $id) { call_status }"
    " orvix_notified_calls(where: {call_id: {_eq: $id}, status: {_eq: \"picked\"}}) { client_id } }");

// Sending a second status for the same call and client overwrites the first instead of adding a
// row, so repeating the request is harmless to the row count.
inline const QString UpsertNotifiedCallStatus = QStringLiteral(
    "mutation UpsertNotifiedCallStatus($call_id: uuid!, $client_id: uuid!, $status: String!) {"
    " insert_orvix_notified_calls(objects: [{call_id: $call_id, client_id: $client_id, status: $status}],"
    " on_conflict: {constraint: notified_calls_call_id_client_id_key, update_columns: [status]})"
    " { affected_rows } }");

/// Sent to the token service (Endpoints::Zephel): a token of the agent that acts for an account
/// the agent is a member of.
inline const QString GetSignedAuth
    = QStringLiteral("mutation GetSignedAuth($mapped_id: uuid = \"\", $user_id: uuid = \"\") {"
                     " getSignedAuth_v3(request: {mapped_id: $mapped_id, user_id: $user_id})"
                     " { auth_token id refresh_token status } }");

} // namespace DialerDocuments
