#!/usr/bin/python3
"""Self-checks that a call's data is its owner's, as a real backend keeps it: every operation on
an inbound call of the agent's own account answers under the agent's own token and refuses (an
error, or no row) under the token of another account the agent works in; a merge goes only into
a call of an account the agent may act for.

    /usr/bin/python3 sandbox/test_call_accounts.py
"""
import os
import sys
import unittest

import aiohttp

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from selftest import ServerTestCase  # noqa: E402

AGENT = "3f6c1a52-8d0e-4b7a-9c21-5e4f0a7d2b10"
# An account that names the agent only as a child: the agent may not act for it.
TRAINEE_DESK = "7d1f3a90-2c4b-4e8d-9a6f-1b3c5d7e9f02"
CUSTOMER = "+919876543210"
OWN_AGENT = "602cb6bf-4222-53e3-905d-1f7650a42de7"
CALLING_NUMBER = "d5de0af7-4e8a-5c84-b28b-b529384dfb61"


def answered(reply, field):
    """What the reply holds of `field`: None for an error, an empty row or list, or no row."""
    if reply.get("errors"):
        return None
    value = (reply.get("data") or {}).get(field)
    return value or None


class CallAccountsTest(ServerTestCase):
    async def asyncSetUp(self):
        self.http = aiohttp.ClientSession()
        async with self.http.post(self.urls["admin"] + "reset", json={}) as reply:
            await reply.json()

    async def asyncTearDown(self):
        await self.http.close()

    async def inbound(self, owner):
        async with self.http.post(self.urls["admin"] + "calls/inbound",
                                  json={"owner": owner, "caller": CUSTOMER, "agent_id": OWN_AGENT}) as reply:
            return (await reply.json())["call_id"]

    async def prospect_id(self, token):
        reply = await self.gql("GetProspect", {"client_id": AGENT, "phones": [CUSTOMER]}, token, kind="query")
        return reply["data"]["orvix_prospects"][0]["id"]

    async def test_call_data_is_refused_under_another_accounts_token(self):
        own, northwind = await self.agent_tokens()
        call_id = await self.inbound(AGENT)
        prospect = await self.prospect_id(own)
        ops = (
            ("GetCallMetadata", {"id": call_id}, "orvix_calls_by_pk"),
            ("RingStatus", {"id": call_id}, "orvix_calls_by_pk"),
            ("GetProspectName", {"client_id": AGENT, "phones": [CUSTOMER]}, "orvix_prospects"),
            ("CallCustomer", {"id": call_id}, "orvix_calls_by_pk"),
            ("GetProspect", {"client_id": AGENT, "phones": [CUSTOMER]}, "orvix_prospects"),
            ("PreCallBrief", {"client": AGENT, "phones": [CUSTOMER]}, "orvix_calls"),
            ("AgentSchema", {"agent_id": OWN_AGENT}, "orvix_agent_by_pk"),
            ("CallStatus", {"call_id": call_id}, "orvix_calls"),
            ("CallSummary", {"id": call_id}, "orvix_calls_by_pk"),
            ("SaveCallData", {"call_id": call_id, "data": [{"key": "k", "value": "v", "type": "external"}]},
             "orvix_save_call_data"),
            ("UpdateProspectData", {"id": prospect, "data": {"note": "x"}}, "update_orvix_prospects_by_pk"),
            ("HangUpCall", {"call_id": call_id, "client_id": AGENT}, "orvixCallHangUp"),
        )
        for name, variables, field in ops:
            with self.subTest(operation=name):
                self.assertIsNone(answered(await self.gql(name, variables, northwind), field))
        for name, variables, field in ops:
            with self.subTest(operation=name, token="own"):
                self.assertIsNotNone(answered(await self.gql(name, variables, own), field))

    async def test_merge_only_into_a_call_the_agent_may_act_for(self):
        own, _ = await self.agent_tokens()
        for owner, status in ((TRAINEE_DESK, 403), (AGENT, 200)):
            with self.subTest(owner=owner):
                call_id = await self.inbound(owner)
                body = {"call_id": call_id, "number": "+919812300001", "client_token_id": CALLING_NUMBER}
                async with self.http.post(self.urls["callControl"] + "/orvix/merge-into-call", json=body,
                                          headers={"Authorization": "Bearer " + own}) as reply:
                    self.assertEqual(reply.status, status, await reply.text())


if __name__ == "__main__":
    unittest.main()
